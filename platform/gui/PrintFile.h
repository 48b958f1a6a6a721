// The file a print job to a file renders into: a temporary beside the
// target (an rtl::TAtomicFileStream), which replaces the target only when
// the job ended whole.  A job aborted, or one whose document was cut off (a
// full disk, a file size limit), leaves the file printed before as it was
// and nothing beside it.
//
//   TPrintFile out(target);                      // raises EFCreateError
//   printer.setOutputFileName(out.RenderName());
//   ... the job ...
//   if (painter.end()) out.Commit();             // else the temporary goes
#pragma once

#include <string>

#include "platform/rtl/Streams.h"

namespace gui {

class TPrintFile {
public:
    explicit TPrintFile(const std::string& target);
    // The name a print engine opens to write the document: the temporary,
    // reached through the descriptor that holds it open.
    const std::string& RenderName() const { return FRenderName; }
    // Replaces the target with the rendered document.  A document that does
    // not end with its end-of-file mark was cut off while written: that
    // raises EFCreateError "Cannot create file "<target>". The document was
    // cut off", and the temporary goes.
    void Commit();

private:
    bool FInPlace;   // a device or pipe: written directly, nothing to keep
    rtl::TAtomicFileStream FFile;
    std::string FRenderName;
};

} // namespace gui
