/*
 * Checks what someFunc writes and how it reports a failed write, by pointing descriptor 1
 * elsewhere for the call and restoring it afterwards from a duplicate.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <system_error>

#include "Fd.hpp"
#include "Lib.hpp"

namespace {

// Runs `body` with standard output sent to a temporary file and returns what was written.
std::string stdoutOf(const std::function<void()>& body) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  // Text buffered before the redirection has to leave now, or it would end up in the file.
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(fileno(file), STDOUT_FILENO);
  body();
  // Flushed while descriptor 1 still is the file; later the text would go to the real output.
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string written;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) written.push_back(static_cast<char>(c));
  std::fclose(file);
  return written;
}

TEST(SomeFunc, WritesTheWordAndANewline) {
  EXPECT_EQ(stdoutOf([] { Lib::someFunc(); }), "someFunc\n");
}

TEST(SomeFunc, TwoCallsWriteTwoLines) {
  EXPECT_EQ(stdoutOf([] {
              Lib::someFunc();
              Lib::someFunc();
            }),
            "someFunc\nsomeFunc\n");
}

TEST(SomeFunc, RaisesAWriteErrorToItsCaller) {
  // Writes to /dev/full fail with ENOSPC.
  const testsupport::Fd full(open("/dev/full", O_WRONLY));
  ASSERT_GE(full.get(), 0);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(full.get(), STDOUT_FILENO);
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // unbuffered, so the write happens in the call
  bool raised = false;
  try {
    Lib::someFunc();
  } catch (const std::system_error& e) {
    raised = e.code() == std::errc::no_space_on_device;
  }
  // The error flag of stdout would otherwise outlast the test.
  std::clearerr(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_TRUE(raised);
}

}  // namespace
