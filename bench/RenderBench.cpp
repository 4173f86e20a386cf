// The literal renderer on 64 MiB bodies, real XML and uniformly random bytes, against memcpy
// of the same size in the same run. The output goes into one reused string.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "text/Show.hpp"
#include "text/Sink.hpp"

namespace {

constexpr std::size_t kBodySize = 64 * 1024 * 1024;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string repeatedUpToBodySize(const std::string& unit) {
  std::string body;
  body.reserve(kBodySize);
  while (body.size() < kBodySize)
    body.append(unit, 0, std::min(unit.size(), kBodySize - body.size()));
  return body;
}

struct XmlBody {
  std::string bytes;
  const char* source;
};

// The sample answers of the service repeated when they are there, else a body of the same
// shape: indented lines of markup and text, with a few non-ASCII letters.
XmlBody makeXmlBody() {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(QUINDLE_PUBMED_SAMPLES)) {
    for (const auto& entry : std::filesystem::directory_iterator(QUINDLE_PUBMED_SAMPLES)) {
      if (entry.path().extension() == ".xml") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::string unit;
  for (const auto& file : files) unit += readFile(file);
  if (!unit.empty()) return {repeatedUpToBodySize(unit), "sample answers"};
  for (int i = 0; i < 1000; ++i) {
    unit += "  <Article>\n    <ArticleTitle>Effects of caf\xC3\xA9ine on " + std::to_string(i) +
            " patients \xE2\x80\x93 a \"study\"</ArticleTitle>\n    <Year>2019</Year>\n"
            "  </Article>\n";
  }
  return {repeatedUpToBodySize(unit), "generated"};
}

const XmlBody& xmlBody() {
  static const XmlBody body = makeXmlBody();
  return body;
}

const std::string& randomBody() {
  static const std::string body = [] {
    std::mt19937_64 random(1);
    std::string bytes(kBodySize, '\0');
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
      const std::uint64_t word = random();
      std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
  }();
  return body;
}

void renderOnce(const std::string& body, std::string& out) {
  out.clear();
  {
    text::StringSink sink(out);
    text::showByteLiteral(body, sink);
  }
  benchmark::DoNotOptimize(out.data());
  benchmark::ClobberMemory();
}

void renderInto(benchmark::State& state, const std::string& body) {
  std::string out;
  out.reserve(6 * body.size() + 2);
  renderOnce(body, out);  // the first touch of the output's pages is no part of the rendering
  for (auto _ : state) renderOnce(body, out);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
  state.counters["out/in"] = static_cast<double>(out.size()) / static_cast<double>(body.size());
}

void BM_RenderPubmedXml(benchmark::State& state) {
  state.SetLabel(xmlBody().source);
  renderInto(state, xmlBody().bytes);
}
void BM_RenderRandomBytes(benchmark::State& state) {
  renderInto(state, randomBody());
}

void BM_Memcpy(benchmark::State& state) {
  const std::string& body = xmlBody().bytes;
  std::string out(body.size(), '\0');
  for (auto _ : state) {
    std::memcpy(out.data(), body.data(), body.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPubmedXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRandomBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
