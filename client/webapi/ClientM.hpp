#pragma once
// A request action: it keeps the arguments of a client function and, run with a client
// environment, sends the request that they make and checks the answer.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "webapi/Request.hpp"
#include "webapi/Response.hpp"
#include "webapi/Runner.hpp"
#include "webapi/ServantError.hpp"

namespace webapi {

template <class T>
class ClientM;

// Sends the action's request anew at every run; the action itself never changes.
template <class T>
std::variant<ServantError, T> runClientM(const ClientM<T>& action, const ClientEnv& env);

template <class T>
class ClientM {
 public:
  using Result = T;
  // Builds the finished request from the kept arguments.
  using Build = std::function<Request()>;
  // The endpoint's response check.
  using Decode = std::variant<ServantError, T> (*)(Response&&);

  ClientM(Build build, Decode decode) : state_(std::make_shared<State>(std::move(build), decode)) {}

  // Built at the first call, by whichever thread comes first; the same value from then on.
  // Copies of an action share it. A temporary action hands out a copy, which cannot dangle.
  const Request& finishedRequest() const& {
    std::call_once(state_->once, [this] { state_->request.emplace(state_->build()); });
    return *state_->request;
  }
  Request finishedRequest() const&& { return finishedRequest(); }

 private:
  friend std::variant<ServantError, T> runClientM<T>(const ClientM<T>&, const ClientEnv&);

  struct State {
    State(Build b, Decode d) : build(std::move(b)), decode(d) {}
    Build build;
    Decode decode;
    std::once_flag once;
    std::optional<Request> request;
  };
  std::shared_ptr<State> state_;
};

template <class T>
std::variant<ServantError, T> runClientM(const ClientM<T>& action, const ClientEnv& env) {
  std::variant<ServantError, Response> performed =
      performRequest(action.finishedRequest(), env.manager, env.baseUrl, env.cookieJar);
  if (performed.index() == 0) return failWith<T>(std::get<0>(std::move(performed)));
  return action.state_->decode(std::get<1>(std::move(performed)));
}

}  // namespace webapi
