// The pool of idle connections: newest first, at most so many per origin and in all.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "http/ConnectionPool.hpp"

namespace {

using http::detail::Connection;
using http::detail::ConnectionPool;
using http::detail::Origin;

const Origin kA{http::Scheme::Https, "a.example", 443};
const Origin kB{http::Scheme::Https, "b.example", 443};
const Origin kAPlain{http::Scheme::Http, "a.example", 443};

// Puts connections for the origins in order; returns them so that they can be recognised.
std::vector<Connection*> fill(ConnectionPool& pool, const std::vector<Origin>& origins) {
  std::vector<Connection*> put;
  for (const Origin& origin : origins) {
    auto connection = std::make_unique<Connection>();
    put.push_back(connection.get());
    pool.put(origin, std::move(connection));
  }
  return put;
}

TEST(ConnectionPool, GivesTheNewestIdleConnectionOfTheOrigin) {
  ConnectionPool pool(10, 512);
  std::vector<Connection*> put = fill(pool, {kA, kB, kA});
  EXPECT_EQ(pool.take(kAPlain), nullptr);  // the scheme is part of the origin
  EXPECT_EQ(pool.take(kA).get(), put[2]);
  EXPECT_EQ(pool.take(kA).get(), put[0]);
  EXPECT_EQ(pool.take(kA), nullptr);
  EXPECT_EQ(pool.take(kB).get(), put[1]);
}

TEST(ConnectionPool, DropsTheOldestOfAnOriginBeyondItsLimit) {
  ConnectionPool pool(2, 512);
  std::vector<Connection*> put = fill(pool, {kA, kB, kA, kA});
  EXPECT_EQ(pool.take(kA).get(), put[3]);
  EXPECT_EQ(pool.take(kA).get(), put[2]);
  EXPECT_EQ(pool.take(kA), nullptr);
  EXPECT_EQ(pool.take(kB).get(), put[1]);
}

TEST(ConnectionPool, DropsTheOldestOfAllBeyondTheTotal) {
  ConnectionPool pool(10, 2);
  std::vector<Connection*> put = fill(pool, {kA, kB, kAPlain});
  EXPECT_EQ(pool.take(kA), nullptr);
  EXPECT_EQ(pool.take(kB).get(), put[1]);
  EXPECT_EQ(pool.take(kAPlain).get(), put[2]);
}

}  // namespace
