#pragma once
// The client of NCBI's E-utilities service for the PubMed database: its two endpoints, declared
// once as types, and the client functions derived from them.
#include "PUBMED/BsXml.hpp"
#include "PUBMED/BsXmlContent.hpp"
#include "http/Manager.hpp"
#include "webapi/Api.hpp"

namespace PUBMED::Client {

using Text = webapi::Text;

using SearchEndpoint = webapi::Endpoint<webapi::Segment<"esearch.fcgi">, webapi::QueryParam<"term">,
                                        webapi::Get<BsXml, BsXml>>;
#ifdef QUINDLE_CLIENT_EARLIER_REVISION
using FetchEndpoint = webapi::Endpoint<webapi::Segment<"efetch.fcgi">, webapi::QueryParam<"db">,
                                       webapi::QueryParams<"id">, webapi::Get<BsXml, BsXml>>;
#else
using FetchEndpoint = webapi::Endpoint<webapi::Segment<"efetch.fcgi">, webapi::QueryParam<"db">,
                                       webapi::QueryParam<"retmode">, webapi::QueryParams<"id">,
                                       webapi::Get<BsXml, BsXml>>;
#endif
using PubmedApi = webapi::Api<SearchEndpoint, FetchEndpoint>;
inline constexpr PubmedApi pubmedApi{};

enum class DB { PUBMED };

// search(term), fetch(db, retmode, ids): each returns a webapi::ClientM<BsXml>.
extern const webapi::Client<SearchEndpoint> search;
extern const webapi::Client<FetchEndpoint> fetch;

}  // namespace PUBMED::Client

// Their code is compiled once, into the library.
extern template class webapi::Client<PUBMED::Client::SearchEndpoint>;
extern template class webapi::Client<PUBMED::Client::FetchEndpoint>;
