// The navigation path: an arbitrary document and an arbitrary sequence of keys through the
// whole viewer loop on a scripted device, checked after every drawing against a plain model of
// the document (reliability_model.h): the window within the document, the top line a line
// start named by the line number shown, the markers and the bars as the state says, plain rows
// showing their bytes.
//
// Input: bytes 0-2 the document's length (0: the pattern as it is), byte 3 the number of keys,
// then one byte per key (its value picks one of twelve keys; 255 is Esc), then the pattern,
// repeated up to the length. A short input so makes a document of several windows. Byte 2 at
// 254 or 255 makes a document with one line far longer than the window: 160 000 + bytes 0-1
// bytes, or 2 000 000 + 4 x bytes 0-1, whose line feeds from the first 32768 bytes to the last
// 32768 become letters (VTs and FFs stay: the long line may be joined and hold line feeds).
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/reliability_model.h"

namespace {

std::string folder;
std::string document;  // the document's full name: the fuzzer's own paths stay relative

void remove_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::string make_document(const uint8_t* pattern, std::size_t size, std::size_t length) {
  std::string doc;
  if (length == 0 || size == 0) return std::string(reinterpret_cast<const char*>(pattern), size);
  doc.reserve(length);
  while (doc.size() < length)
    doc.append(reinterpret_cast<const char*>(pattern), std::min(size, length - doc.size()));
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The document, ZIRUDA.TXT, in a folder of its own for this run.
  folder = (std::filesystem::temp_directory_path() / "ziruda-fuzz-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  document = folder + "/ZIRUDA.TXT";
  std::atexit(remove_folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace ziruda;
  if (size < 4) return 0;
  const std::size_t low = std::size_t(data[0] | data[1] << 8);
  const bool long_line = data[2] >= 254;
  const std::size_t length = data[2] == 255   ? 2000000 + 4 * low
                             : data[2] == 254 ? 160000 + low
                                              : (low | data[2] << 16) % (3 * 32767 + 16384);
  const std::size_t key_count = std::min<std::size_t>(data[3], size - 4);
  std::vector<Key> keys;
  for (std::size_t i = 0; i < key_count; ++i) {
    const uint8_t k = data[4 + i];
    const auto& choices = reliability::navigation_keys();
    keys.push_back(k == 255 ? esc_key : choices[k % choices.size()]);
  }
  const std::size_t pattern_at = 4 + key_count;
  std::string bytes = make_document(data + pattern_at, size - pattern_at, length);
  if (long_line && bytes.size() == length)
    for (std::size_t i = 32768; i + 32768 < length; ++i)
      if (bytes[i] == '\n') bytes[i] = 'x';
  const reliability::DocumentModel doc(std::move(bytes));
  if (doc.bytes.empty()) return 0;  // an empty document never passes the size check
  {
    std::ofstream out(document, std::ios::binary | std::ios::trunc);
    out.write(doc.bytes.data(), std::streamsize(doc.bytes.size()));
  }
  const reliability::RunResult result = reliability::run_checked(doc, keys, {}, document);
  if (!result.problem.empty() || result.error) {
    std::fprintf(stderr, "navigation fuzz: %s (document of %zu bytes, %zu keys)\n",
                 reliability::describe(result).c_str(), doc.bytes.size(), keys.size());
    std::abort();
  }
  return 0;
}
