/*
 * Runs a scripted HTTP server as a child Python process and talks to it over a socket pair that
 * serves as the child's standard input and output. Messages are lines of tab-separated fields,
 * with free text written as hex. The constructor spawns the child and waits for its port. Commands
 * go out through tell, and await reads the replies, setting aside requests reported in between,
 * which nextRequest hands out in order of arrival. Certificates are made on first need and then
 * shared. The child's stderr goes to an unlinked file whose text is added to failure messages.
 */
#include "TestServer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

// POSIX has the program declare environ; <unistd.h> does so only with _GNU_SOURCE.
// NOLINTNEXTLINE(readability-redundant-declaration)
extern char** environ;

namespace testsupport {
namespace {

// How long a read waits for the server before the test fails: a safety limit for broken
// tests only, never a timing a test relies on.
constexpr int kSafetyLimitMs = 60'000;

[[noreturn]] void throwErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Owns the list of descriptor changes that posix_spawn carries out in the child. It cannot be
// copied, since two owners would destroy the same list.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  void dup2(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The first argument must be a path, because posix_spawn does not search PATH. The argv pointers
// borrow from `args`, which outlives the call.
pid_t spawn(const std::vector<std::string>& args, const FileActions& actions) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns its error number, so throwErrno, which reads errno, does not fit here.
  if (const int error = posix_spawn(&pid, argv[0], actions.get(), nullptr, argv.data(), environ)) {
    throw std::system_error(error, std::generic_category(), "posix_spawn " + args[0]);
  }
  return pid;
}

// Blocks until the child ends and returns the raw wait status: 0 stands for a normal exit with
// status 0. The loop repeats a wait that a signal interrupted.
int waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throwErrno("waitpid");
  }
  return status;
}

std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "signal " + std::to_string(WTERMSIG(status));
}

// Two digits per byte, high half first: "O" (0x4F) becomes "4f". Digits are neither tab nor
// newline, so any bytes fit into one field of a message.
std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Read as unsigned, so that bytes from 0x80 up do not give a negative index.
  for (const unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// The inverse of hex: "4f" gives 4 << 4 | 15 = 0x4F. It expects the lower-case digits that hex
// writes; an odd last digit is ignored.
std::string unhex(std::string_view digits) {
  const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string out;
  out.reserve(digits.size() / 2);
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    out += static_cast<char>(value(digits[i]) << 4 | value(digits[i + 1]));
  }
  return out;
}

// Empty fields are kept, and an empty line gives one empty field, so callers may read fields[0]
// unchecked.
std::vector<std::string> splitTabs(std::string_view line) {
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const auto tab = line.find('\t', start);
    fields.emplace_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// The temporary directory with the certificates; removed when the process that made it ends
// (not by a forked child that exits).
class PkiDirectory {
 public:
  PkiDirectory() {
    std::string dir = (std::filesystem::temp_directory_path() / "quindle-pki-XXXXXX").string();
    // mkdtemp replaces the X's in `dir` itself, so the paths below can be built only after it.
    if (!mkdtemp(dir.data())) throwErrno("mkdtemp");
    pki.dir = dir;
    pki.caFile = dir + "/ca.pem";
    pki.caDir = dir + "/cadir";
    const int status = waitFor(spawn({"/bin/sh", QUINDLE_TESTING_DIR "/make_pki.sh", dir}, {}));
    if (status != 0) {
      // The destructor does not run for an object whose constructor throws, so the directory is
      // removed here.
      std::filesystem::remove_all(dir);
      throw std::runtime_error("make_pki.sh failed with " + describeStatus(status));
    }
  }
  ~PkiDirectory() {
    if (getpid() == owner_) std::filesystem::remove_all(pki.dir);
  }
  PkiDirectory(const PkiDirectory&) = delete;
  PkiDirectory& operator=(const PkiDirectory&) = delete;

  TestPki pki;

 private:
  pid_t owner_ = getpid();
};

struct ServerArgs {
  const char* kind;
  const char* certificate;  // file in the PKI directory, or nullptr
};

ServerArgs serverArgs(TestServer::Kind kind) {
  switch (kind) {
    case TestServer::Kind::Http:
      return {"http", nullptr};
    case TestServer::Kind::Tls:
      return {"tls", "server.pem"};
    case TestServer::Kind::TlsExpired:
      return {"tls", "expired.pem"};
    case TestServer::Kind::TlsWrongHost:
      return {"tls", "wronghost.pem"};
    case TestServer::Kind::TlsUntrusted:
      return {"tls", "untrusted.pem"};
    case TestServer::Kind::Proxy:
      return {"proxy", "server.pem"};
    case TestServer::Kind::ProxyRefusing:
      return {"proxy-refusing", "server.pem"};
  }
  throw std::logic_error("unknown TestServer::Kind");
}

const char* stepWord(Step::Kind kind) {
  switch (kind) {
    case Step::Kind::Send:
      return "send:";
    case Step::Kind::Close:
      return "close";
    case Step::Kind::Reset:
      return "reset";
    case Step::Kind::Stall:
      return "stall";
  }
  throw std::logic_error("unknown Step::Kind");
}

}  // namespace

const TestPki& TestPki::get() {
  // Made at the first call. If that throws, the next call tries again.
  static const PkiDirectory directory;
  return directory.pki;
}

// Builds the whole response as one Send step. Status 200, reason "OK", no headers and body "hi"
// with `contentLength` set give "HTTP/1.1 200 OK", "Content-Length: 2", an empty line and "hi". A
// Content-Length among `headers`, in any letter case, is kept instead of the computed one, so a
// test can announce a wrong length.
Answer answer(int status, const std::string& reason,
              const std::vector<std::pair<std::string, std::string>>& headers,
              const std::string& body, bool contentLength, bool close) {
  std::string bytes = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  bool hasLength = false;
  for (const auto& [name, value] : headers) {
    bytes += name;
    bytes += ": ";
    bytes += value;
    bytes += "\r\n";
    hasLength = hasLength || strcasecmp(name.c_str(), "Content-Length") == 0;
  }
  if (contentLength && !hasLength)
    bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  bytes += "\r\n" + body;
  Answer steps{{Step::Kind::Send, std::move(bytes)}};
  if (close) steps.push_back({Step::Kind::Close, ""});
  return steps;
}

struct TestServer::Impl {
  struct Received {
    RecordedRequest request;
    // Whether no answer was queued for the request; nextRequest turns this into a test failure.
    bool unanswered;
  };

  pid_t pid = -1;
  Fd channel;  // the server's stdin and stdout
  Fd errors;   // the server's stderr, an unlinked temporary file
  std::uint16_t port = 0;
  std::string unread;  // bytes from the server that do not yet make a whole line
  std::deque<Received> received;
  // Set when serverEnded takes over the wait for the child, so that the destructor does not wait
  // for the same pid again.
  bool ended = false;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (ended || pid < 0) return;
    // End of input tells the server to exit; its status says whether a handler failed.
    shutdown(channel.get(), SHUT_WR);
    // Problems become test failures here, because an exception that leaves a destructor terminates
    // the program.
    try {
      const int status = waitFor(pid);
      if (status != 0) {
        ADD_FAILURE() << "test server failed (" << describeStatus(status) << "); its stderr:\n"
                      << errorOutput();
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }

  // send may take only part of the message, so the loop goes on from `done`. With MSG_NOSIGNAL a
  // closed peer gives an error instead of SIGPIPE, and serverEnded throws.
  void tell(const std::string& line) {
    const std::string message = line + "\n";
    for (std::size_t done = 0; done < message.size();) {
      const ssize_t n =
          ::send(channel.get(), message.data() + done, message.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) serverEnded();
      done += static_cast<std::size_t>(n);
    }
  }

  // Reads the server's messages until one of type `type` comes and returns its fields; the
  // requests met on the way are kept in `received`.
  std::vector<std::string> await(std::string_view type) {
    for (;;) {
      auto fields = splitTabs(readLine());
      // Tested before the check for "request", so that await("request") returns the request
      // instead of queueing it.
      if (fields[0] == type) return fields;
      if (fields[0] != "request") {
        throw std::runtime_error("test server failed (" + fields[0] + "); its stderr:\n" +
                                 errorOutput());
      }
      received.push_back(parseRequest(fields));
    }
  }

  // Field 3 is a flag and fields 1, 2 and 4 are hex; from field 5 on, header names and values
  // alternate. A missing fixed field makes `at` throw.
  static Received parseRequest(const std::vector<std::string>& fields) {
    Received r{{unhex(fields.at(1)), {}, unhex(fields.at(4)), unhex(fields.at(2))},
               fields.at(3) == "1"};
    for (std::size_t i = 5; i + 1 < fields.size(); i += 2) {
      r.request.headers.emplace_back(unhex(fields[i]), unhex(fields[i + 1]));
    }
    return r;
  }

  // Takes one line off `unread`. One read may bring several lines or part of one; what follows the
  // newline stays for the next call.
  std::string readLine() {
    for (std::size_t scanned = 0;;) {
      if (const auto end = unread.find('\n', scanned); end != std::string::npos) {
        std::string line = unread.substr(0, end);
        unread.erase(0, end + 1);
        return line;
      }
      // No newline in the bytes so far, so the next search starts behind them.
      scanned = unread.size();
      pollfd ready{channel.get(), POLLIN, 0};
      // The limit holds for each wait, not for the whole line.
      const int polled = poll(&ready, 1, kSafetyLimitMs);
      if (polled < 0 && errno == EINTR) continue;
      if (polled == 0) {
        throw std::runtime_error("test server: no message within the safety limit; its stderr:\n" +
                                 errorOutput());
      }
      char buffer[65536];
      const ssize_t n = ::read(channel.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) serverEnded();
      unread.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // pread leaves the file offset alone. The child's stderr shares that offset, so moving it would
  // misplace what the child writes next.
  std::string errorOutput() const {
    std::string text;
    char buffer[4096];
    for (off_t offset = 0;;) {
      const ssize_t n = pread(errors.get(), buffer, sizeof buffer, offset);
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
      offset += n;
    }
  }

  [[noreturn]] void serverEnded() {
    ended = true;
    // Closed before the wait, so that a server still running gets end of input.
    channel.reset();
    const int status = waitFor(pid);
    throw std::runtime_error("test server ended (" + describeStatus(status) + "); its stderr:\n" +
                             errorOutput());
  }
};

TestServer::TestServer(Kind kind) : impl_(std::make_unique<Impl>()) {
  const ServerArgs args = serverArgs(kind);
  std::vector<std::string> argv{QUINDLE_PYTHON, QUINDLE_TESTING_DIR "/servers.py", "--kind",
                                args.kind};
  if (args.certificate) {
    // Reached only by kinds with a certificate: plain HTTP does not cause the PKI to be made. All
    // certificates go with the one key, leaf.key.
    const TestPki& pki = TestPki::get();
    argv.insert(argv.end(),
                {"--cert", pki.dir + "/" + args.certificate, "--key", pki.dir + "/leaf.key"});
  }

  int ends[2];
  // Both ends close on exec; the child keeps just the copies that dup2 makes, which do not inherit
  // that flag.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throwErrno("socketpair");
  impl_->channel = Fd(ends[0]);
  const Fd serverEnd(ends[1]);
  std::string errorPath =
      (std::filesystem::temp_directory_path() / "quindle-server-XXXXXX").string();
  impl_->errors = Fd(mkostemp(errorPath.data(), O_CLOEXEC));
  if (impl_->errors.get() < 0) throwErrno("mkostemp");
  // The file lives on through its open descriptors and needs no later cleanup.
  unlink(errorPath.c_str());

  FileActions actions;
  actions.dup2(serverEnd.get(), STDIN_FILENO);
  actions.dup2(serverEnd.get(), STDOUT_FILENO);
  actions.dup2(impl_->errors.get(), STDERR_FILENO);
  impl_->pid = spawn(argv, actions);

  // The child reports its port before any command is sent.
  const auto fields = impl_->await("port");
  impl_->port = static_cast<std::uint16_t>(std::stoi(fields.at(1)));
}

TestServer::~TestServer() = default;

std::uint16_t TestServer::port() const {
  return impl_->port;
}

// An answer that sends "OK" and closes becomes the fields "enqueue", "send:4f4b" and "close".
// Waiting for "ack" means the server has taken the answer before the test goes on.
void TestServer::enqueue(const Answer& answer) {
  std::string line = "enqueue";
  for (const Step& step : answer) {
    line += '\t';
    line += stepWord(step.kind);
    if (step.kind == Step::Kind::Send) line += hex(step.bytes);
  }
  impl_->tell(line);
  impl_->await("ack");
}

RecordedRequest TestServer::nextRequest() {
  // Requests that await met while waiting for other replies came earlier, so they go first.
  if (impl_->received.empty())
    impl_->received.push_back(Impl::parseRequest(impl_->await("request")));
  Impl::Received next = std::move(impl_->received.front());
  impl_->received.pop_front();
  if (next.unanswered) {
    ADD_FAILURE() << "the test server got a request with no answer queued: "
                  << next.request.requestLine;
  }
  return std::move(next.request);
}

int TestServer::connectionsAccepted() {
  impl_->tell("count");
  return std::stoi(impl_->await("count").at(1));
}

// Binds a loopback port but does not listen, so connections to it are refused, while the open
// socket keeps the port from being given to others.
RefusingPort::RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (socket_.get() < 0) throwErrno("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in `address` is still 0, which lets the system pick a free one; getsockname then
  // tells which.
  if (::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    throwErrno("bind");
  socklen_t length = sizeof address;
  if (::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throwErrno("getsockname");
  port_ = ntohs(address.sin_port);
}

}  // namespace testsupport
