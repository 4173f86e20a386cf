/*
 * Keeps idle connections in one list, oldest at the front, guarded by mutex_. take hands ownership
 * to the caller, who can return the connection through put.
 */
#include "http/ConnectionPool.hpp"

#include <algorithm>
#include <utility>

namespace http::detail {

std::unique_ptr<Connection> ConnectionPool::take(const Origin& origin) {
  std::lock_guard lock(mutex_);
  auto found = std::find_if(idle_.rbegin(), idle_.rend(),
                            [&](const Idle& idle) { return idle.origin == origin; });
  if (found == idle_.rend()) return nullptr;
  std::unique_ptr<Connection> connection = std::move(found->connection);
  // base() of a reverse iterator points one element further on, so stepping once first makes it
  // name the found element itself.
  idle_.erase(std::next(found).base());
  return connection;
}

void ConnectionPool::put(const Origin& origin, std::unique_ptr<Connection> connection) {
  std::list<Idle> closing;  // closed after the lock is given up
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(Idle{origin, std::move(connection)});
    auto sameOrigin = [&](const Idle& idle) { return idle.origin == origin; };
    if (static_cast<std::size_t>(std::count_if(idle_.begin(), idle_.end(), sameOrigin)) >
        maxPerOrigin_) {
      // One put adds one entry, so dropping the oldest of this origin restores the limit.
      closing.splice(closing.end(), idle_, std::find_if(idle_.begin(), idle_.end(), sameOrigin));
    }
    if (idle_.size() > maxTotal_) closing.splice(closing.end(), idle_, idle_.begin());
  }
}

}  // namespace http::detail
