#pragma once
// An API described as types: an endpoint lists its elements in the order in which they shape a
// request, and the client function of the endpoint is derived from that list. Each element kind
// has one HasClient specialisation; its clientWithRoute is the element's request-building step,
// and its Arguments are what the client function takes for it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "webapi/ClientM.hpp"
#include "webapi/ContentTypes.hpp"
#include "webapi/Request.hpp"
#include "webapi/Runner.hpp"

namespace webapi {

// A string literal usable as a template argument.
template <std::size_t N>
struct Literal {
  // Implicit, so that Segment<"efetch.fcgi"> reads as written.
  constexpr Literal(const char (&s)[N]) { std::copy_n(s, N, chars); }
  constexpr std::string_view view() const { return {chars, N - 1}; }
  char chars[N];
};

// A fixed path segment.
template <Literal Segment_>
struct Segment {};
// A query parameter given at most once: the client function takes an optional text.
template <Literal Name>
struct QueryParam {};
// A query parameter given once per element of a list of texts.
template <Literal Name>
struct QueryParams {};
// The method GET, accepting ContentType, yielding T. Last in an endpoint.
template <class ContentType, class T>
struct Get {};

template <class... Elements>
struct Endpoint {};
template <class... Endpoints>
struct Api {};

template <class Element>
struct HasClient;

// The UTF-8 form of a parameter name, made once and then reused by every request.
template <Literal Name>
const std::string& queryName() {
  static const std::string name(Name.view());
  return name;
}

template <Literal Segment_>
struct HasClient<Segment<Segment_>> {
  using Arguments = std::tuple<>;
  static Request clientWithRoute(Request request) {
    return appendToPath(Segment_.view(), std::move(request));
  }
};

template <Literal Name>
struct HasClient<QueryParam<Name>> {
  using Arguments = std::tuple<std::optional<Text>>;
  static Request clientWithRoute(Request request, const std::optional<Text>& value) {
    if (!value) return request;
    return appendToQueryString(queryName<Name>(), *value, std::move(request));
  }
};

template <Literal Name>
struct HasClient<QueryParams<Name>> {
  using Arguments = std::tuple<std::vector<Text>>;
  static Request clientWithRoute(Request request, const std::vector<Text>& values) {
    for (const Text& value : values) {
      request = appendToQueryString(queryName<Name>(), value, std::move(request));
    }
    return request;
  }
};

template <class ContentType, class T>
struct HasClient<Get<ContentType, T>> {
  using Arguments = std::tuple<>;
  using Result = T;
  // The accepted media types replace whatever the request held; the request shares the tag's
  // constant list instead of copying it.
  static Request clientWithRoute(Request request) {
    request.requestAccept = shareConstant(Accept<ContentType>::contentTypes());
    request.requestMethod = "GET";
    return request;
  }
  // The action that sends the request made by `build` and checks the answer for T.
  static ClientM<T> action(typename ClientM<T>::Build build) {
    return ClientM<T>(std::move(build), &decodeResponse<ContentType, T>);
  }
};

template <class Endpoint_>
struct EndpointArguments;
template <class... Elements>
struct EndpointArguments<Endpoint<Elements...>> {
  using type = decltype(std::tuple_cat(std::declval<typename HasClient<Elements>::Arguments>()...));
};

// The client function of an endpoint: a function object whose call takes one argument per
// parameter element, in the endpoint's order, and returns the request action. It only keeps the
// arguments; the steps run when the action first needs its request.
template <class Endpoint_, class Arguments = typename EndpointArguments<Endpoint_>::type>
class Client;

template <class... Elements, class... Args>
class Client<Endpoint<Elements...>, std::tuple<Args...>> {
  using Verb = HasClient<std::tuple_element_t<sizeof...(Elements) - 1, std::tuple<Elements...>>>;
  static constexpr std::array<std::size_t, sizeof...(Elements)> kArity{
      std::tuple_size_v<typename HasClient<Elements>::Arguments>...};
  static_assert(std::ranges::all_of(kArity, [](std::size_t n) { return n <= 1; }),
                "an element takes at most one argument");
  // The leading elements that take no argument: their steps are the same for every call.
  static constexpr std::size_t kFixed = static_cast<std::size_t>(
      std::ranges::find_if(kArity, [](std::size_t n) { return n != 0; }) - kArity.begin());

 public:
  using Result = typename Verb::Result;

  ClientM<Result> operator()(Args... args) const;

  // defaultRequest with the fixed leading steps applied; made once, shared by every action.
  static const Request& startingRequest();

 private:
  // Applies the steps of the elements From..To-1; the first of them that takes an argument takes
  // arguments[Arg], the next one arguments[Arg + 1], and so on.
  template <std::size_t From, std::size_t To, std::size_t Arg, class Tuple>
  static Request applySteps(Request request, const Tuple& arguments);
};

// Defined outside the class so that an explicit instantiation declaration keeps them out of the
// callers' objects: the code of a library's client functions stays in the library.
template <class... Elements, class... Args>
auto Client<Endpoint<Elements...>, std::tuple<Args...>>::operator()(Args... args) const
    -> ClientM<Result> {
  return Verb::action([arguments = std::tuple<Args...>(std::move(args)...)] {
    return applySteps<kFixed, sizeof...(Elements), 0>(startingRequest(), arguments);
  });
}

template <class... Elements, class... Args>
const Request& Client<Endpoint<Elements...>, std::tuple<Args...>>::startingRequest() {
  static const Request request = applySteps<0, kFixed, 0>(defaultRequest(), std::tuple<>{});
  return request;
}

template <class... Elements, class... Args>
template <std::size_t From, std::size_t To, std::size_t Arg, class Tuple>
Request Client<Endpoint<Elements...>, std::tuple<Args...>>::applySteps(Request request,
                                                                       const Tuple& arguments) {
  if constexpr (From == To) {
    return request;
  } else {
    using Step = HasClient<std::tuple_element_t<From, std::tuple<Elements...>>>;
    if constexpr (kArity[From] == 0) {
      return applySteps<From + 1, To, Arg>(Step::clientWithRoute(std::move(request)), arguments);
    } else {
      return applySteps<From + 1, To, Arg + 1>(
          Step::clientWithRoute(std::move(request), std::get<Arg>(arguments)), arguments);
    }
  }
}

}  // namespace webapi
