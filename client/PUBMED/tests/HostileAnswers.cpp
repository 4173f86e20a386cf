/*
 * Makes random HTTP answers, sound and broken, as scripts of send, close, reset and stall steps,
 * each paired with what the client must report. drawScenario picks a row from a weighted table and
 * hands it back; the row's maker usually fills a Plan, and message() turns that into the bytes to
 * send and the expected Response together. The maker then splits, cuts or damages the bytes. One
 * Random is passed through all of this, so adding, dropping or reordering a draw changes what the
 * later draws produce.
 */
#include "HostileAnswers.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "HttpTestSupport.hpp"

namespace PUBMED::Client::hostile {

using testsupport::Answer;
using testsupport::Step;

// Takes one draw of the engine for every eight bytes, lowest byte first, and drops what is left of
// the last draw: n = 10 takes two draws and uses two bytes of the second. The shifts make the
// result independent of the machine's byte order.
std::string Random::bytes(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; i += 8) {
    std::uint64_t bits = engine_();
    for (std::size_t j = i; j < std::min(n, i + 8); ++j, bits >>= 8) {
      out[j] = static_cast<char>(bits & 0xff);
    }
  }
  return out;
}

// Makes header text that a client can give back unchanged. A blank is never first, last or next to
// another blank, so neither trimming the value nor folding it at a blank loses anything. The other
// characters are visible ASCII or bytes from 0x80 up, which leaves out control characters and DEL.
std::string Random::text(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    // The test of i comes first because out.back() needs a string that is not empty.
    const bool blank = i > 0 && i + 1 < n && out.back() != ' ' && chance(10);
    out += blank ? ' ' : static_cast<char>(chance(85) ? between(0x21, 0x7e) : between(0x80, 0xff));
  }
  return out;
}

// Of 1000 rolls, 600 give at most 256 bytes, 340 up to 16 KiB, 55 up to 256 KiB and 5 up to 1 MiB,
// so small bodies dominate and empty ones occur.
std::string Random::body() {
  const std::size_t roll = below(1000);
  if (roll < 600) return bytes(below(257));
  if (roll < 940) return bytes(between(257, 16 * 1024));
  if (roll < 995) return bytes(between(16 * 1024, 256 * 1024));
  return bytes(between(256 * 1024, 1024 * 1024));
}

namespace {

// A reset drops what the server has not yet put on the wire, so the bytes before one stay small.
constexpr std::size_t kMaxBytesBeforeReset = 16 * 1024;
// At most this many X- headers of random text in an answer.
constexpr std::size_t kMaxRandomHeaders = 6;

// Of the three makers of an Expectation, only this one sets an outcome; mayLeaveConnectionOpen
// tells a completed exchange by that.
Expectation returns(Outcome outcome) {
  return {std::move(outcome), false, {}};
}
Expectation bodyReadError() {
  return {std::nullopt, true, {}};
}
// Several kinds mean that any of them will do, and an empty list leaves the kind open, as for a
// close inside the head.
Expectation connectionError(std::vector<std::string> kinds) {
  return {std::nullopt, false, std::move(kinds)};
}

// How a Content-Type header (or its absence) decides the outcome of a 2xx answer.
struct ContentTypeRow {
  http::Headers headers;
  enum class Verdict { Accepted, Unsupported, Invalid } verdict;
  std::optional<media::MediaType> mediaType;  // Unsupported: the type the error carries
};

// Works on its own copy of the type, so a table row can extend a temporary in place.
media::MediaType withParameter(media::MediaType type, std::string name, std::string value) {
  type.parameters.emplace(media::CIString(std::move(name)), media::CIString(std::move(value)));
  return type;
}

// Parameters and letter case do not matter for acceptance. Without a header the type counts as
// application/octet-stream, and of two headers the first decides, so text/html before text/xml is
// Unsupported. An Unsupported row must carry its type, because expectedOutcome dereferences it.
const std::vector<ContentTypeRow>& contentTypeRows() {
  using V = ContentTypeRow::Verdict;
  // Messages keep pointers to these rows, so the vector has to outlive them and must not change
  // after it is built.
  static const std::vector<ContentTypeRow> rows{
      {{{"Content-Type", "text/xml"}}, V::Accepted, std::nullopt},
      {{{"Content-Type", "text/xml; charset=UTF-8"}}, V::Accepted, std::nullopt},
      {{{"content-type", "TEXT/XML"}}, V::Accepted, std::nullopt},
      {{{"Content-Type", "Text/Xml;charset=iso-8859-1"}}, V::Accepted, std::nullopt},
      {{{"Content-Type", "application/xml"}},
       V::Unsupported,
       media::mediaType("application", "xml")},
      {{{"Content-Type", "text/html; charset=utf-8"}},
       V::Unsupported,
       withParameter(media::mediaType("text", "html"), "charset", "utf-8")},
      {{{"Content-Type", "*/*"}}, V::Unsupported, media::mediaType("*", "*")},
      {{}, V::Unsupported, media::mediaType("application", "octet-stream")},
      {{{"Content-Type", "text/html"}, {"Content-Type", "text/xml"}},
       V::Unsupported,
       media::mediaType("text", "html")},
      {{{"Content-Type", ""}}, V::Invalid, std::nullopt},
      {{{"Content-Type", "xml"}}, V::Invalid, std::nullopt},
      {{{"Content-Type", "text/xml;"}}, V::Invalid, std::nullopt},
  };
  return rows;
}

// ----- Answers as the server sends them -----

enum class Framing { Length, Chunked, UntilClose, None };

// The two texts are equal for a plain body. brokenGzip alters `encoded` alone.
struct Body {
  std::string plain;    // what the client must deliver
  std::string encoded;  // what goes inside the framing
  bool gzip = false;
};

Body plainBody(std::string bytes) {
  Body body{std::move(bytes), "", false};
  // Copied from body.plain, since `bytes` has already been moved from.
  body.encoded = body.plain;
  return body;
}

Body gzipBody(std::string bytes) {
  // Compression comes first because the next line moves `bytes` away.
  std::string encoded = httptest::gzipped(bytes);
  return Body{std::move(bytes), std::move(encoded), true};
}

struct Plan {
  http::HttpVersion version{1, 1};
  http::Status status;
  Framing framing = Framing::Length;
  Body body;
  http::Headers extra;   // headers the case needs, put in with the others
  bool interim = false;  // a 1xx head comes first
};

// What is sent and what is expected are built from the same headers, so a maker that damages the
// bytes afterwards must give its own Expectation.
struct Message {
  std::string head;           // interim heads, status line, headers, blank line
  std::string payload;        // the framed body
  std::size_t lastChunk = 0;  // where the last chunk starts (the payload's end when not chunked)
  webapi::Response response;  // what the client must report
  const ContentTypeRow* contentType = nullptr;
};

// 200 is listed three times and so comes up in 3 of 16 picks. The 301 is sent without a Location,
// which makes it an answer to report and not a redirect to follow. 299 and 599 have unusual reason
// phrases, one of them empty.
const std::vector<http::Status>& bodiedStatuses() {
  static const std::vector<http::Status> statuses{{200, "OK"},
                                                  {200, "OK"},
                                                  {200, "OK"},
                                                  {201, "Created"},
                                                  {203, "Non-Authoritative Information"},
                                                  {206, "Partial Content"},
                                                  {299, ""},
                                                  {300, "Multiple Choices"},
                                                  {301, "Moved Permanently"},
                                                  {400, "Bad Request"},
                                                  {404, "Not Found"},
                                                  {410, "Gone"},
                                                  {429, "Too Many Requests"},
                                                  {500, "Internal Server Error"},
                                                  {503, "Service Unavailable"},
                                                  {599, "Odd"}};
  return statuses;
}

http::Status bodiedStatus(Random& r) {
  http::Status status = r.pick(bodiedStatuses());
  if (r.chance(15)) status.statusMessage = r.text(r.between(1, 40));
  return status;
}

// Writes n in hexadecimal from the lowest digit up, putting each new digit in front: 300 gives c,
// 2, 1 and so "12c". The digit table holds both letter cases, and the offset 16 selects "12C". The
// do loop turns 0 into "0" instead of an empty string.
std::string hexSize(Random& r, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef0123456789ABCDEF";
  const std::size_t letterCase = r.chance(50) ? 16 : 0;
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[letterCase + n % 16]);
    n /= 16;
  } while (n > 0);
  return digits;
}

// `data` in chunks of random sizes, now and then with a chunk extension, then the last chunk
// and maybe a trailer.
std::string chunked(Random& r, std::string_view data, std::size_t& lastChunk) {
  std::string out;
  for (std::size_t at = 0; at < data.size();) {
    // At least one byte per chunk moves `at` forward and keeps a zero size, which would end the
    // body, out of the data. Empty data skips the loop and leaves just the last chunk.
    const std::size_t n = std::min(data.size() - at, r.between(1, 8192));
    out += hexSize(r, n) + (r.chance(10) ? ";ext=1" : "") + "\r\n";
    out.append(data.substr(at, n)).append("\r\n");
    at += n;
  }
  // cutBody uses this offset to cut before the end marker.
  lastChunk = out.size();
  return out + "0\r\n" + (r.chance(20) ? "X-Trailer: t\r\n" : "") + "\r\n";
}

// The repeated entries make no padding and a single blank more likely. The blanks are not part of
// the expected value.
std::string padding(Random& r) {
  static const std::vector<std::string> blanks{"", "", " ", " ", "  ", "\t", " \t "};
  return r.pick(blanks);
}

// The head and body of a plan; headers come in random order, with random blanks around values,
// and now and then a folded value.
Message message(Random& r, Plan plan) {
  Message m;
  m.contentType = &r.pick(contentTypeRows());
  // A copy, because the table row is shared and the list is extended and shuffled below.
  http::Headers headers = m.contentType->headers;
  headers.insert(headers.end(), plan.extra.begin(), plan.extra.end());
  for (std::size_t i = r.below(kMaxRandomHeaders + 1); i > 0; --i) {
    headers.emplace_back("X-" + std::to_string(r.below(1000)), r.text(r.below(60)));
  }
  if (plan.body.gzip) headers.emplace_back("Content-Encoding", "gzip");
  // UntilClose and None add no framing header. With None a maker can put its own, possibly
  // contradictory, header into plan.extra and have the body sent as it is.
  switch (plan.framing) {
    case Framing::Length:
      headers.emplace_back("Content-Length", std::to_string(plan.body.encoded.size()));
      m.payload = plan.body.encoded;
      m.lastChunk = m.payload.size();
      break;
    case Framing::Chunked:
      headers.emplace_back("Transfer-Encoding", "chunked");
      m.payload = chunked(r, plan.body.encoded, m.lastChunk);
      break;
    case Framing::UntilClose:
    case Framing::None:
      m.payload = plan.body.encoded;
      m.lastChunk = m.payload.size();
      break;
  }
  r.shuffle(headers);
  // The Content-Type headers keep their order among themselves: the first one decides.
  auto row = m.contentType->headers.begin();
  // Writes the row's Content-Type headers back over the shuffled ones in their order. `row` stays
  // within the row's headers only as long as plan.extra brings no Content-Type of its own.
  for (http::Header& header : headers) {
    if (media::equalsIgnoringCase(header.first, "Content-Type")) header = *row++;
  }

  // An interim head goes into the bytes but not into m.response: the client has to pass over it
  // and report the final status.
  if (plan.interim) {
    m.head = r.chance(50) ? "HTTP/1.1 100 Continue\r\n\r\n"
                          : "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n";
  }
  const std::string code = std::to_string(plan.status.statusCode);
  m.head += "HTTP/" + std::to_string(plan.version.major) + "." +
            std::to_string(plan.version.minor) + " " + code + " " + plan.status.statusMessage +
            "\r\n";
  for (auto& [name, value] : headers) {
    // Only the random X- headers are folded. With the value "a b" the line ends after a, and the
    // next one starts with a blank and b. The chance is drawn last, so headers that cannot be
    // folded use up no draw.
    if (name.starts_with("X-") && value.find(' ') != std::string::npos && r.chance(10)) {
      // A folded line continues the value; the client joins the parts with one blank.
      const std::size_t blank = value.find(' ');
      m.head += name + ": " + value.substr(0, blank) + "\r\n " + value.substr(blank + 1) + "\r\n";
      continue;
    }
    m.head += name;
    m.head += ':';
    m.head += padding(r);
    m.head += value;
    m.head += padding(r);
    m.head += "\r\n";
  }
  m.head += "\r\n";
  // The headers are moved away only after the head has been written from them. The response holds
  // them in the order sent and carries the plain body, so a gzip answer is expected unpacked with
  // its Content-Encoding header still there.
  m.response =
      webapi::Response{plan.status, std::move(headers), plan.version, http::Bytes(plan.body.plain)};
  return m;
}

Outcome errorValue(webapi::ServantError error) {
  return Outcome(std::in_place_index<0>, std::move(error));
}

// What the action yields for a message that the client reads whole.
Outcome expectedOutcome(const Message& m) {
  using V = ContentTypeRow::Verdict;
  const int code = m.response.responseStatusCode.statusCode;
  // The status is judged before the content type: a 404 with text/xml is a FailureResponse, not a
  // BsXml.
  if (code < 200 || code > 299) return errorValue(webapi::FailureResponse{m.response});
  switch (m.contentType->verdict) {
    case V::Accepted:
      return Outcome(std::in_place_index<1>, BsXml(m.response.responseBody));
    case V::Unsupported:
      return errorValue(webapi::UnsupportedContentType{*m.contentType->mediaType, m.response});
    case V::Invalid:
      return errorValue(webapi::InvalidContentTypeHeader{m.response});
  }
  throw std::logic_error("unknown verdict");
}

// `bytes` sent in one to four pieces, so that the client meets every boundary now and then.
Answer inPieces(Random& r, std::string_view bytes) {
  // Each cut lies between 1 and size - 1, so no piece is empty unless the input is, and an input
  // of one byte goes out whole. Every piece is copied into its step, which lets callers pass a
  // view of a temporary string.
  Answer steps;
  for (std::size_t pieces = r.between(1, 4); pieces > 1 && bytes.size() > 1; --pieces) {
    const std::size_t cut = r.between(1, bytes.size() - 1);
    steps.push_back({Step::Kind::Send, std::string(bytes.substr(0, cut))});
    bytes.remove_prefix(cut);
  }
  steps.push_back({Step::Kind::Send, std::string(bytes)});
  return steps;
}

Answer then(Answer answer, Step::Kind end) {
  answer.push_back({end, ""});
  return answer;
}

// Suits only answers whose end the client can tell without a close.
Answer keepOpenOrClose(Random& r, Answer answer) {
  return r.chance(70) ? answer : then(std::move(answer), Step::Kind::Close);
}

Script script(Answer answer, Expectation expected) {
  return {{std::move(answer)}, std::move(expected)};
}

Plan validPlan(Random& r) {
  Plan plan;
  plan.interim = r.chance(5);
  if (r.chance(8)) {
    // These two statuses have no body, so the plan's body stays empty, and Length merely adds a
    // Content-Length of 0.
    plan.status =
        r.chance(50) ? http::Status{204, "No Content"} : http::Status{304, "Not Modified"};
    plan.framing = r.chance(50) ? Framing::None : Framing::Length;
    return plan;
  }
  plan.status = bodiedStatus(r);
  plan.version = r.chance(10) ? http::HttpVersion{1, 0} : http::HttpVersion{1, 1};
  // Chunked transfer coding belongs to HTTP/1.1, so a 1.0 answer gets a length or ends with the
  // close.
  const bool chunkedAllowed = plan.version.minor == 1;
  plan.framing = r.chance(15)                     ? Framing::UntilClose
                 : chunkedAllowed && r.chance(35) ? Framing::Chunked
                                                  : Framing::Length;
  plan.body = r.chance(25) ? gzipBody(r.body()) : plainBody(r.body());
  return plan;
}

// Without a length or chunks only the close marks the end of the body, so UntilClose must end with
// one; left open, the client would go on waiting.
Answer validAnswer(Random& r, const Message& m, Framing framing) {
  Answer answer = inPieces(r, m.head + m.payload);
  return framing == Framing::UntilClose ? then(std::move(answer), Step::Kind::Close)
                                        : keepOpenOrClose(r, std::move(answer));
}

Script valid(Random& r, http::Scheme) {
  const Plan plan = validPlan(r);
  const Message m = message(r, plan);
  return script(validAnswer(r, m, plan.framing), returns(expectedOutcome(m)));
}

Script redirectThenValid(Random& r, http::Scheme) {
  static const std::vector<http::Status> redirects{{301, "Moved Permanently"},
                                                   {302, "Found"},
                                                   {303, "See Other"},
                                                   {307, "Temporary Redirect"},
                                                   {308, "Permanent Redirect"}};
  // The first answer keeps the default framing with a Content-Length, so its body has a clear end
  // even when the connection stays open for the second request. Its content type is random and
  // must not matter, since the expected outcome comes from the final message alone.
  Plan first;
  first.status = r.pick(redirects);
  first.body = plainBody(r.bytes(r.below(100)));
  first.extra = {{"Location", kRedirectTarget}};
  const Message redirect = message(r, first);
  const Plan plan = validPlan(r);
  const Message final = message(r, plan);
  return {{keepOpenOrClose(r, inPieces(r, redirect.head + redirect.payload)),
           validAnswer(r, final, plan.framing)},
          returns(expectedOutcome(final))};
}

Script manyHeaders(Random& r, http::Scheme) {
  Plan plan;
  plan.status = bodiedStatus(r);
  plan.body = plainBody(r.bytes(r.below(1000)));
  // About 200 KiB of head, below the HTTP stack's limit for a whole head.
  for (int i = 0; i < 2000; ++i) plan.extra.emplace_back("X-Many-" + std::to_string(i), r.text(90));
  const Message m = message(r, plan);
  return script(keepOpenOrClose(r, inPieces(r, m.head + m.payload)), returns(expectedOutcome(m)));
}

Script hugeHeader(Random& r, http::Scheme) {
  Plan plan;
  plan.status = bodiedStatus(r);
  // Far over the HTTP stack's limit for one header line.
  plan.extra = {{"X-Huge", std::string(200 * 1024, 'h')}};
  const Message m = message(r, plan);
  // The answer is well formed apart from its size, and either of the two kinds counts as the right
  // refusal.
  return script(keepOpenOrClose(r, inPieces(r, m.head + m.payload)),
                connectionError({"InternalException", "InvalidHeader"}));
}

Script nothing(Step::Kind end, std::string kind) {
  return script(Answer{{end, ""}}, connectionError({std::move(kind)}));
}

// The answer cut inside its head (interim heads included), then the connection ends.
Script cutHead(Random& r, Step::Kind end, std::vector<std::string> kinds) {
  Plan plan = validPlan(r);
  plan.interim = r.chance(20);
  const Message m = message(r, plan);
  // At least one byte is sent and the last byte of the head is held back, so this is neither an
  // empty answer nor a complete head. With an interim head in front, the cut may fall inside it or
  // after it.
  return script(then(inPieces(r, m.head.substr(0, r.between(1, m.head.size() - 1))), end),
                connectionError(std::move(kinds)));
}

// A body that the head announces in full but that ends early.
Script cutBody(Random& r, Framing framing, Step::Kind end, Expectation expected) {
  Plan plan;
  plan.status = bodiedStatus(r);
  plan.interim = r.chance(5);
  plan.framing = framing;
  std::string bytes = r.body();
  // An empty payload framed by length would make m.lastChunk - 1 below wrap around to a huge
  // number.
  if (bytes.empty()) bytes = r.bytes(1);
  if (r.chance(25)) {
    plan.body = gzipBody(std::move(bytes));
  } else {
    plan.body = plainBody(std::move(bytes));
  }
  const Message m = message(r, plan);
  // With a length or chunks, at least one byte before the end marker is missing: a payload of 100
  // bytes with a Content-Length is cut after 99 at the latest. A body that runs until the close
  // has no announced end, so it may go out whole, and the way the connection ends makes the
  // failure.
  std::size_t limit = framing == Framing::UntilClose ? m.payload.size() : m.lastChunk - 1;
  if (end == Step::Kind::Reset) limit = std::min(limit, kMaxBytesBeforeReset);
  const std::string sent = m.head + m.payload.substr(0, r.between(0, limit));
  return script(then(inPieces(r, sent), end), std::move(expected));
}

Script resetInBody(Random& r, http::Scheme) {
  static const std::vector<Framing> framings{Framing::Length, Framing::Chunked,
                                             Framing::UntilClose};
  return cutBody(r, r.pick(framings), Step::Kind::Reset, bodyReadError());
}

// Not for Framing::UntilClose, where a close is the proper end of the body and no error.
Script closeInBody(Random& r, Framing framing) {
  return cutBody(r, framing, Step::Kind::Close, connectionError({"IncompleteBody"}));
}

// More bytes than the Content-Length: the client takes the announced ones and must not read
// the rest as the start of the next answer.
Script lengthShorter(Random& r, http::Scheme) {
  Plan plan;
  plan.status = bodiedStatus(r);
  plan.interim = r.chance(5);
  plan.body = plainBody(r.bytes(r.below(kMaxBytesBeforeReset)));
  const Message m = message(r, plan);
  // One piece, so that the extra bytes come with the end of the body.
  const Answer answer{{Step::Kind::Send, m.head + m.payload + r.bytes(r.between(1, 2000))}};
  // The expected response holds only the announced bytes, because message() built it before the
  // extra ones were added.
  return script(keepOpenOrClose(r, answer), returns(expectedOutcome(m)));
}

Script brokenGzip(Random& r, http::Scheme) {
  Plan plan;
  plan.status = bodiedStatus(r);
  plan.framing = r.chance(70) ? Framing::Length : Framing::Chunked;
  plan.body = gzipBody(r.body());
  // The damage is done before message() frames the data, so the Content-Length or the chunks fit
  // the damaged bytes and only the unpacking fails.
  std::string& data = plan.body.encoded;
  switch (r.below(4)) {
    case 0:  // not gzip at all
      data = r.bytes(r.between(1, 4000));
      // Gzip data begins with 1f, so replacing that byte keeps random data from starting like a
      // real member.
      if (data[0] == '\x1f') data[0] = '\0';
      break;
    case 1: {  // a changed byte in the CRC or the length at the end
      // Zero is left out, since XOR with it would change nothing. The last eight bytes of a gzip
      // member are its checksum and length, hence the 1 to 8 from the end.
      const char flip = static_cast<char>(r.between(1, 255));
      char& changed = data[data.size() - r.between(1, 8)];
      changed = static_cast<char>(changed ^ flip);
      break;
    }
    case 2:  // cut short, with a Content-Length that says so
      data.resize(r.between(1, data.size() - 1));
      break;
    case 3:  // bytes after the end that are no gzip member
      // The NUL in front keeps the added bytes from being the start of another member.
      data += '\0' + r.bytes(r.below(100));
      break;
  }
  const Message m = message(r, plan);
  return script(keepOpenOrClose(r, inPieces(r, m.head + m.payload)),
                connectionError({"InvalidGzip"}));
}

Script brokenChunking(Random& r, http::Scheme) {
  static const std::vector<std::string> badSizes{"zz", "-5", "fffffffffffffffffffff", ""};
  Plan plan;
  plan.status = bodiedStatus(r);
  // None keeps message() from adding a framing of its own; the chunked header comes from
  // plan.extra and the hand-made chunks go out as they are.
  plan.framing = Framing::None;
  plan.extra = {{"Transfer-Encoding", "chunked"}};
  const std::string data = r.bytes(r.between(1, 3000));
  // The bad sizes are letters that are no hex digits, a negative number, a number too large for 64
  // bits and no digits at all. In the other variant the size is right, but XX stands where the
  // CRLF after the data belongs.
  plan.body = plainBody(r.chance(50) ? r.pick(badSizes) + "\r\n" + data + "\r\n0\r\n\r\n"
                                     // chunk data not followed by its CRLF
                                     : hexSize(r, data.size()) + "\r\n" + data + "XX0\r\n\r\n");
  const Message m = message(r, plan);
  return script(keepOpenOrClose(r, inPieces(r, m.head + m.payload)),
                connectionError({"InvalidChunkedBody"}));
}

Script garbageStatusLine(Random& r, http::Scheme) {
  using namespace std::string_literals;  // the last line holds NUL bytes
  static const std::vector<std::string> lines{
      "SPDY/9 nonsense",  "HTTP/1.1 abc OK", "HTTP/1.1 20 OK",
      "HTTP/1.1 2000 OK", "HTTP/11 200 OK",  "HTTP/1.1200 OK",
      "ICY 200 OK",       "http/1.1 200 OK", "HTTP/2 200",
      "HTTP/1.1 -20 OK",  "HTTP/1.1 2O0 OK", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03"s};
  std::string line = r.chance(70) ? r.pick(lines) : r.bytes(r.between(1, 200));
  // Without its CR and LF the random text stays one line, so what follows it is still read as the
  // rest of the same head.
  std::replace(line.begin(), line.end(), '\r', '.');
  std::replace(line.begin(), line.end(), '\n', '.');
  if (line[0] == 'H' || line[0] == 'h') line[0] = '?';  // never the start of a status line
  const Message m = message(r, validPlan(r));
  // Everything from the first line end on is kept, so only the first line is replaced. When the
  // plan has an interim head, that line belongs to it.
  const std::string rest = m.head.substr(m.head.find("\r\n"));
  return script(keepOpenOrClose(r, inPieces(r, line + rest + m.payload)),
                connectionError({"InvalidStatusLine"}));
}

Script garbageHeader(Random& r, http::Scheme) {
  static const std::vector<std::string> lines{"no colon here",
                                              "Bad Name: x",
                                              ": no name",
                                              "Tab\tName: x",
                                              "\x01\x02\x03",
                                              std::string("X-Nul\0Name: v", 13),
                                              std::string("X-Value: nul\0byte", 17)};
  Plan plan = validPlan(r);
  plan.interim = false;  // a line between two heads would be read as a status line
  const Message m = message(r, plan);
  // Takes off the CRLF of the blank line, which is put back on sending. Each CRLF that remains
  // ends a line, so no insertion can land behind the head.
  std::string head = m.head.substr(0, m.head.size() - 2);
  std::vector<std::size_t> lineStarts;
  // Collects the position behind each line end, from the one after the status line to the end of
  // the head. The status line has its own CRLF, so the list is never empty.
  for (std::size_t p = head.find("\r\n"); p != std::string::npos; p = head.find("\r\n", p + 2)) {
    lineStarts.push_back(p + 2);
  }
  // Right after the status line, a line that begins with a blank continues nothing.
  const bool fold = r.chance(15);
  head.insert(fold ? lineStarts.front() : r.pick(lineStarts),
              (fold ? std::string(" folded") : r.pick(lines)) + "\r\n");
  return script(keepOpenOrClose(r, inPieces(r, head + "\r\n" + m.payload)),
                connectionError({"InvalidHeader"}));
}

// Two Content-Lengths that disagree: no reading of the body can be trusted.
Script conflictingLengths(Random& r, http::Scheme) {
  Plan plan;
  plan.status = bodiedStatus(r);
  plan.framing = Framing::None;
  // An empty body would make both lengths 0 and leave no conflict. From two bytes up they differ
  // and neither is 0: a body of 5 announces 2 and 5.
  plan.body = plainBody(r.bytes(r.between(2, 200)));
  const std::string whole = std::to_string(plan.body.plain.size());
  const std::string part = std::to_string(plan.body.plain.size() / 2);
  // The conflict comes either as two headers or as one header with a comma-separated list, with
  // the smaller number first or last.
  if (r.chance(50)) {
    plan.extra = {{"Content-Length", part}, {"Content-Length", whole}};
  } else {
    plan.extra = {{"Content-Length", r.chance(50) ? part + ", " + whole : whole + ", " + part}};
  }
  const Message m = message(r, plan);
  return script(then(inPieces(r, m.head + m.payload), Step::Kind::Close),
                connectionError({"InvalidHeader"}));
}

Script stall(Random& r, http::Scheme scheme) {
  const Message m = message(r, validPlan(r));
  Answer answer;
  // The size drawn is below that of the head, so the head stays incomplete and the client has no
  // answer to return before its timeout.
  if (r.chance(50)) answer.push_back({Step::Kind::Send, m.head.substr(0, r.below(m.head.size()))});
  answer.push_back({Step::Kind::Stall, ""});
  // A TLS handshake that the loaded machine makes slow is a timeout while connecting.
  Script s =
      script(std::move(answer),
             connectionError(scheme == http::Scheme::Https
                                 ? std::vector<std::string>{"ResponseTimeout", "ConnectionTimeout"}
                                 : std::vector<std::string>{"ResponseTimeout"}));
  s.stalls = true;
  return s;
}

// Each row holds a name, a weight, whether a new connection is needed, and the maker. The weights
// add up to 81, so a valid answer is 30 of 81 draws before rows are rejected. The four rows marked
// true are those that end the connection before a whole head has been sent.
const std::vector<Scenario>& scenarios() {
  using K = Step::Kind;
  static const std::vector<Scenario> table{
      {"valid answer", 30, false, valid},
      {"redirect, then a valid answer", 4, false, redirectThenValid},
      {"200 KiB of headers", 1, false, manyHeaders},
      {"one header of 200 KiB", 1, false, hugeHeader},
      {"reset before the head", 3, true,
       [](Random&, http::Scheme) { return nothing(K::Reset, "ConnectionFailure"); }},
      {"close before the head", 3, true,
       [](Random&, http::Scheme) { return nothing(K::Close, "NoResponseDataReceived"); }},
      {"reset inside the head", 3, true,
       [](Random& r, http::Scheme) { return cutHead(r, K::Reset, {"ConnectionFailure"}); }},
      // The kind is left open; what matters is that a cut head is never a response.
      {"close inside the head", 3, true,
       [](Random& r, http::Scheme) { return cutHead(r, K::Close, {}); }},
      {"reset inside the body", 4, false, resetInBody},
      {"Content-Length longer than the body", 3, false,
       [](Random& r, http::Scheme) { return closeInBody(r, Framing::Length); }},
      {"chunked body cut off", 3, false,
       [](Random& r, http::Scheme) { return closeInBody(r, Framing::Chunked); }},
      {"Content-Length shorter than the body", 4, false, lengthShorter},
      {"broken gzip", 4, false, brokenGzip},
      {"broken chunking", 4, false, brokenChunking},
      {"garbage status line", 4, false, garbageStatusLine},
      {"garbage header line", 4, false, garbageHeader},
      {"conflicting Content-Lengths", 2, false, conflictingLengths},
      {"stall", 1, false, stall},
  };
  return table;
}

}  // namespace

// Returns a reference into the static table, which stays valid for the whole run.
const Scenario& drawScenario(Random& r, bool connectionLeftOpen, bool stallsLeft) {
  int total = 0;
  for (const Scenario& s : scenarios()) total += s.weight;
  for (;;) {
    int roll = static_cast<int>(r.below(static_cast<std::size_t>(total)));
    const Scenario* chosen = &scenarios().front();
    for (const Scenario& s : scenarios()) {
      // Takes the weights off the roll until it falls below zero. A roll of 29 ends at the first
      // row; 30 becomes 0 there and then -4 at the second, which is the redirect.
      if ((roll -= s.weight) < 0) {
        chosen = &s;
        break;
      }
    }
    // A row that does not fit is drawn again from the start, which keeps the proportions among the
    // rest. The loop can end because the valid answer fits in every situation.
    if (chosen->needsNewConnection && connectionLeftOpen) continue;
    // Compares function pointers, so the table must name `stall` itself; a lambda around it would
    // escape the limit.
    if (chosen->make == stall && !stallsLeft) continue;
    return *chosen;
  }
}

bool mayLeaveConnectionOpen(const Script& s) {
  // Without an expected outcome the exchange fails, and the connection is not counted on any more.
  if (!s.expected.outcome) return false;
  // Only the last step of the last answer counts, so after a redirect it is the final answer that
  // decides. This needs at least one answer with at least one step, which inPieces provides even
  // for empty input.
  const Step::Kind end = s.answers.back().back().kind;
  return end != Step::Kind::Close && end != Step::Kind::Reset;
}

}  // namespace PUBMED::Client::hostile
