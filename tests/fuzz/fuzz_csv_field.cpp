// Fuzzes the field readers: GetCsvField read sequentially to the end, GetDelimitedField for every
// field, and checks that both agree on texts without double quotes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/text.h"

namespace {

std::vector<std::string> CsvFields(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> fields;
  for (int n = 1; n <= static_cast<int>(text.size()) + 2; ++n) {
    std::string field = util::GetCsvField(text, delimiters, n);
    if (field == util::kEndOfFields) return fields;
    fields.push_back(std::move(field));
  }
  std::abort();  // more fields than a text of this length can hold
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string delimiters = input.ConsumeRandomLengthString(4);
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::vector<std::string> csv = CsvFields(text, delimiters);
  std::size_t csv_bytes = 0;
  for (const std::string& field : csv) csv_bytes += field.size();
  if (csv_bytes > text.size()) std::abort();

  // A field that is itself a single line feed reads like the end; compare only texts without.
  if (text.find('"') != std::string::npos || text.find('\n') != std::string::npos) return 0;
  for (std::size_t i = 0; i < csv.size(); ++i) {
    if (util::GetDelimitedField(text, delimiters, static_cast<int>(i) + 1) != csv[i]) std::abort();
  }
  if (util::GetDelimitedField(text, delimiters, static_cast<int>(csv.size()) + 1) !=
      util::kEndOfFields) {
    std::abort();
  }
  return 0;
}
