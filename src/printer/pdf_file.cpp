#include "printer/pdf_file.hpp"

#include "platform/fs.hpp"

namespace printer {

base::Result<std::string> WriteNewPDF(const std::string& dir, const std::string& pdf) {
  base::Result<platform::OutputFile> created = platform::CreateExclusive(dir, "zefran-*.pdf");
  if (!created.ok()) return created.error();
  platform::OutputFile file = std::move(created).value();
  if (base::Error err = file.Write(pdf)) {
    file.Close();
    platform::RemoveFile(file.path());
    return err;
  }
  if (base::Error err = file.Close()) {
    platform::RemoveFile(file.path());
    return err;
  }
  return file.path();
}

}  // namespace printer
