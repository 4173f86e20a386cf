#pragma once
// A placeholder module. Each package that builds it gets its own symbol, so the packages'
// modules can live side by side in one program.
namespace Lib {
inline namespace QUINDLE_PACKAGE {

// Writes "someFunc" and a newline to the buffered standard output; a write error is raised
// as std::system_error.
void someFunc();

}  // namespace QUINDLE_PACKAGE
}  // namespace Lib
