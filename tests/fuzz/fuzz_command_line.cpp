// The command line as the program reads it, from arbitrary arguments (separated by NUL bytes):
// the start address, and for an unattended snapshot "{…}" or print "[…]" request its fields,
// which never hold a field separator, nor the closing brace or bracket that was removed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/command_line.h"
#include "tools/snapshot.h"
#include "util/text.h"

namespace {

std::vector<std::string> Arguments(const std::string& input) {
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t at; (at = input.find('\0', start)) != std::string::npos; start = at + 1) {
    args.push_back(input.substr(start, at - start));
  }
  if (start < input.size()) args.push_back(input.substr(start));
  return args;
}

void CheckField(const std::string& field, char closing) {
  if (field.find(';') != std::string::npos || field.find(closing) != std::string::npos) std::abort();
  if (field != util::Trim(field)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args =
      Arguments(std::string(reinterpret_cast<const char*>(data), size));
  const std::string address = tools::CommandLineAddress(args);
  if (!args.empty() && address.compare(0, args[0].size(), args[0]) != 0) std::abort();
  if (!tools::IsUnattendedRequest(address)) return 0;

  // As the window reads the request: the opening character and every closing one removed.
  if (address[0] == '{') {
    const std::string fields = util::ReplaceSubstring(address.substr(1), "}", "", true);
    const tools::SnapshotRequest request = tools::ParseSnapshotRequest(fields);
    CheckField(request.address, '}');
    CheckField(request.file, '}');
  } else {
    const std::string fields = util::ReplaceSubstring(address.substr(1), "]", "", true);
    const tools::PrintRequest request = tools::ParsePrintRequest(fields);
    CheckField(request.address, ']');
    CheckField(request.printer, ']');
  }
  return 0;
}
