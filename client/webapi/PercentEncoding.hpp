#pragma once
// Percent-encoding of bytes for the request line.
#include <string>
#include <string_view>

namespace webapi {

// Appends `bytes` to `out`, keeping A-Z, a-z, 0-9, "-_.~" and every byte of `alsoKept`, and
// writing every other byte as "%" and two upper-case hexadecimal digits.
void percentEncode(std::string_view bytes, std::string_view alsoKept, std::string& out);

}  // namespace webapi
