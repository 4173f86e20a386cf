#pragma once
// The head of a response, assembled from the lines that libcurl's header callback hands on:
// status line, header lines, blank line. Interim (1xx) heads are dropped; lines after the final
// head (chunked trailers) are not part of it.
#include <optional>
#include <string>
#include <string_view>

#include "http/Manager.hpp"

namespace http::detail {

struct StatusLine {
  HttpVersion version;
  Status status;
};

// "HTTP/<d>.<d> <3 digits>[ <reason>]", without the line end; nullopt for anything else.
std::optional<StatusLine> parseStatusLine(std::string_view line);
// "Name: value": the name as sent, the value without the blanks around it; nullopt when the
// line has no colon or an empty or blank-containing name.
std::optional<Header> parseHeaderLine(std::string_view line);

class ResponseHead {
 public:
  enum class Line { Accepted, InvalidStatusLine, InvalidHeader };
  // Takes one line as libcurl passes it (with its CRLF).
  Line take(std::string_view raw);

  // A final status line and the blank line after it have been seen.
  bool complete() const { return complete_; }
  // A status line has been seen and its head is not finished yet.
  bool inHead() const { return inHead_; }
  bool sawStatusLine() const { return sawStatusLine_; }

  const StatusLine& statusLine() const { return statusLine_; }
  const Headers& headers() const { return headers_; }
  Headers takeHeaders() { return std::move(headers_); }

  // The first header of that name, compared without regard to letter case.
  std::optional<std::string_view> find(std::string_view name) const;

 private:
  StatusLine statusLine_;
  Headers headers_;
  bool inHead_ = false;
  bool sawStatusLine_ = false;
  bool complete_ = false;
};

}  // namespace http::detail
