#include "printer/pdf_file.hpp"

#include "platform/fs.hpp"

namespace printer {

base::Result<std::string> WriteNewPDF(const std::string& dir, const std::string& pdf) {
  base::Result<platform::OutputFile> created = platform::CreateExclusive(dir, "zefran-*.pdf");
  if (!created.ok()) return created.error();
  platform::OutputFile file = std::move(created).value();
  base::Error err = file.Write(pdf);
  base::Error close_err = file.Close();
  if (!err) err = close_err;
  if (err) {
    // The write's failure is what counts; a part-written file that cannot be
    // removed only stays behind.
    platform::RemoveFile(file.path()).IgnoreError();
    return err;
  }
  return file.path();
}

}  // namespace printer
