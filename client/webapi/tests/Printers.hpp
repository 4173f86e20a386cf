#pragma once
// Readable failure messages for the request values the tests compare.
#include <ostream>

#include "webapi/Request.hpp"

namespace webapi {

inline void PrintTo(const QueryItem& item, std::ostream* os) {
  *os << item.name << (item.value ? "=" + *item.value : std::string(" (no value)"));
}

}  // namespace webapi
