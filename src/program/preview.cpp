/*
 * Handles the file named by --preview. refuse_preview opens it as a trial and turns a failure into
 * an Answer with a status and a cause line; preview_status_name reduces its path to a short name
 * in code page 437.
 */
#include "program/preview.h"

#include "base/errors.h"
#include "console/cp437.h"
#include "document/document_file.h"
#include "program/cause_lines.h"

namespace ziruda {

namespace {

constexpr std::size_t shown_length = 63;

}  // namespace

std::string preview_status_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Trailing slashes are gone by now, so "a/b/" gives "b". A path of one character is kept whole,
  // since "/" would otherwise leave an empty name.
  const std::size_t slash = path.find_last_of('/');
  std::string_view base =
      slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
  std::string name;
  // Each character adds exactly one byte, so the limit counts characters, not the bytes of their
  // UTF-8 form.
  while (!base.empty() && name.size() < shown_length) {
    const auto [c, length, well_formed] = first_utf8_character(base);
    base.remove_prefix(length);
    const int byte = c < 0x20 || c == 0x7F ? -1 : cp437_of(c);
    name += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return name;
}

std::optional<Answer> refuse_preview(const Options& options, bool utf8) {
  if (!options.preview) return std::nullopt;
  const OpenOutcome opened = DocumentFile::open(*options.preview, /*any_case=*/false);
  if (opened.file) return std::nullopt;  // closed here; the viewer opens it again
  DocumentFacts facts;
  facts.preview = true;
  facts.open = opened;
  facts.utf8 = utf8;
  const ExitStatus status = opened.failure == OpenFailure::not_found ? ExitStatus::document_missing
                                                                     : ExitStatus::document_altered;
  return Answer{status, "", document_cause_line(facts) + "\n"};
}

}  // namespace ziruda
