/*
 * Writes a fixed line through stdio and turns a failed fputs into an exception that carries errno.
 */
#include "Lib.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace Lib {
inline namespace QUINDLE_PACKAGE {

void someFunc() {
  if (std::fputs("someFunc\n", stdout) == EOF) {
    throw std::system_error(errno, std::generic_category(), "someFunc");
  }
}

}  // namespace QUINDLE_PACKAGE
}  // namespace Lib
