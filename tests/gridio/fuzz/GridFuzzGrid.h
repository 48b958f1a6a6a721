// What the string grid's fuzz targets share: a fresh grid on a form for each
// input, with a few cells, widths and a fixed row so that a reader meets a
// grid as a user's program holds it; the input written to a file in the
// process's temporary folder; and the grid painted into a bitmap after the
// read (a value a reader takes unchecked often shows only when drawn).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "grid/ExGrid.h"
#include "gridio/GridIOHooks.h"
#include "gridio/ZipArchive.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Exceptions.h"

namespace gridfuzz {

class TFuzzGrid {
public:
    TFuzzGrid()
    {
        gridio::InstallGridIOHooks();
        Form = std::make_unique<gui::TForm>(nullptr);
        Form->SetBounds(0, 0, 320, 200);
        Grid = new grid::TExStringGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, 300, 180);
        Grid->SetColCount(4);
        Grid->SetRowCount(5);
        Grid->SetColWidths(1, 80);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c) Grid->SetCells(c, r, std::to_string(r * 10 + c));
    }
    TFuzzGrid(const TFuzzGrid&) = delete;
    TFuzzGrid& operator=(const TFuzzGrid&) = delete;

    // The grid as a user would next see it.
    void Paint()
    {
        gui::TBitmap bmp;
        bmp.SetSize(Grid->Width(), Grid->Height());
        Grid->PaintTo(bmp.Canvas(), 0, 0);
    }

    std::unique_ptr<gui::TForm> Form;
    grid::TExStringGrid* Grid;  // owned by the form
};

// The input as a file in memory (no disk is written, whatever its size),
// named by a path the readers open as any other; gone with the object.
class TInputFile {
public:
    TInputFile(const std::string& name, std::string_view bytes) : FFd(memfd_create(name.c_str(), 0))
    {
        if (FFd < 0) throw std::runtime_error("cannot make an in-memory file");
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = write(FFd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) throw std::runtime_error("cannot write an in-memory file");
            at += static_cast<size_t>(n);
        }
        FName = "/proc/self/fd/" + std::to_string(FFd);
    }
    ~TInputFile() { close(FFd); }
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;
    const std::string& Name() const { return FName; }

private:
    int FFd;
    std::string FName;
};

} // namespace gridfuzz
