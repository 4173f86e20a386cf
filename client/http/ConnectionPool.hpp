#pragma once
// Idle connections kept for reuse, newest first, within limits per origin and in all.
#include <list>
#include <memory>
#include <mutex>

#include "http/Connection.hpp"

namespace http::detail {

class ConnectionPool {
 public:
  ConnectionPool(std::size_t maxIdlePerOrigin, std::size_t maxIdleTotal)
      : maxPerOrigin_(maxIdlePerOrigin), maxTotal_(maxIdleTotal) {}

  // The most recently used idle connection to `origin`, or nullptr when there is none.
  std::unique_ptr<Connection> take(const Origin& origin);
  // Keeps the connection for reuse; the oldest idle ones go when a limit is passed.
  void put(const Origin& origin, std::unique_ptr<Connection> connection);

 private:
  struct Idle {
    Origin origin;
    std::unique_ptr<Connection> connection;
  };
  std::size_t maxPerOrigin_;
  std::size_t maxTotal_;
  std::mutex mutex_;
  std::list<Idle> idle_;  // oldest first
};

}  // namespace http::detail
