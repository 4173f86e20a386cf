/*
 * Compiles the two endpoint clients that the header declares extern and defines the
 * stateless-looking call objects.
 */
#include "PUBMED/Client.hpp"

template class webapi::Client<PUBMED::Client::SearchEndpoint>;
template class webapi::Client<PUBMED::Client::FetchEndpoint>;

namespace PUBMED::Client {

const webapi::Client<SearchEndpoint> search{};
const webapi::Client<FetchEndpoint> fetch{};

}  // namespace PUBMED::Client
