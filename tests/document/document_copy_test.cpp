// The copy a followed preview reads: taken whole at the open, it keeps its bytes whatever is done
// to the file afterwards, and it fails as the file's own open does.
#include "document/document_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "support/temp_dir.h"

namespace ziruda {
namespace {

std::string read_all(DocumentFile& file) {
  std::string bytes(static_cast<std::size_t>(file.document_size()), '\0');
  file.read(0, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  return bytes;
}

TEST(DocumentCopy, KeepsItsBytesWhenTheFileIsWrittenAgainOrRemoved) {
  test::TempDir dir;
  const std::string path = dir.write("draft.txt", "first\r\nsecond\r\n");
  OpenOutcome copy = open_document_copy(path);
  ASSERT_TRUE(copy.file);
  EXPECT_EQ(copy.file->path(), path);

  std::ofstream(path, std::ios::trunc) << "x";
  EXPECT_EQ(read_all(*copy.file), "first\r\nsecond\r\n");
  ASSERT_EQ(::unlink(path.c_str()), 0);
  EXPECT_EQ(read_all(*copy.file), "first\r\nsecond\r\n");
  EXPECT_EQ(copy.file->document_size(), 15);
}

TEST(DocumentCopy, FailsAsTheFilesOwnOpenDoes) {
  test::TempDir dir;
  dir.write("ZIRUDA.TXT", "x\r\n");
  EXPECT_EQ(open_document_copy(dir.path() + "/missing.txt").failure, OpenFailure::not_found);
  EXPECT_EQ(open_document_copy(dir.path()).failure, OpenFailure::directory);
  // By its exact name: another case is another file.
  EXPECT_EQ(open_document_copy(dir.path() + "/ziruda.txt").failure, OpenFailure::not_found);
}

}  // namespace
}  // namespace ziruda
