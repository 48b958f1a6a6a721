// The page settings dialog: paper size, orientation and margins of a report
// page, shown in centimetres or inches, applied to the current page or to
// all pages.
//
// The rule a caller must know: set Page (and Units, the designer's unit
// setting: 1 inches, anything else centimetres) before ShowModal; after OK
// the page holds the new settings and NeedRebuild() says "all pages".
//
// Example:
//   qlr::TqlrPageSettingsForm dlg(nullptr);
//   dlg.SetPage(page);
//   if (dlg.ShowModal() == gui::mrOk && dlg.NeedRebuild()) ...
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Destruction.h"
#include "report/qlrClassPages.h"

namespace qlr {

class TqlrPageSettingsForm : public gui::TForm {
public:
    explicit TqlrPageSettingsForm(rtl::TComponent* owner);

    // The page edited; nullptr once it is freed while the dialog shows.
    TqlrReportPage* Page() const { return FPageWatch && !FPageWatch->Gone() ? FPage : nullptr; }
    // The report whose page is edited.
    TqlrReport* Report() const { return FReport; }
    void SetReport(TqlrReport* report) { FReport = report; }
    // Takes the page, and the units from its report's settings store (the
    // designer's choice, centimetres when none was made).
    void SetPage(TqlrReportPage* page);
    bool NeedRebuild() const { return ApplyToAllRB->Checked(); }
    // duCM 0, duInches 1, duPixels 2, duChars 3.
    int FUnits = 0;

    gui::TGroupBox *SizeGB, *OrientationGB, *MarginsGB, *OtherGB;
    gui::TComboBox* SizeCB;
    gui::TLabel *WidthL, *HeightL, *UnitL1, *UnitL2, *LeftL, *TopL, *RightL, *BottomL;
    gui::TLabel *UnitL3, *UnitL4, *UnitL5, *UnitL6;
    gui::TEdit *WidthE, *HeightE, *MarginLeftE, *MarginTopE, *MarginRightE, *MarginBottomE;
    gui::TRadioButton *PortraitRB, *LandscapeRB, *ApplyToCurRB, *ApplyToAllRB;
    gui::TPaintBox* OrientationPB;
    gui::TButton *OKB, *CancelB;

    // A paper or orientation click: the printer measures the chosen sheet.
    void PaperChanged();
    // Millimetres as shown in the unit, and back.
    std::string ToUnits(long double mm) const;
    long double FromUnits(const std::string& text) const;

protected:
    void DoShow() override;
    bool CloseQuery() override;

private:
    void PaintOrientation();
    void ShowPageValues();
    bool Inches() const { return FUnits == 1; }
    void ShowValue(gui::TEdit* edit, long double mm);
    long double EditedValue(gui::TEdit* edit) const;
    bool Edited(const gui::TEdit* edit) const;
    void CheckRange(long double mm, long double low, long double high, const char* what) const;
    // Raises EConvertError for a sheet or margins (left, right, top,
    // bottom) outside a sane page.
    void CheckPageValues(long double width, long double height, const std::array<long double, 4>& margins) const;
    void SizeTyped();
    void PaperPicked();
    bool FitsBoxSheet(long double width, long double height) const;
    int ChosenPaper(long double width, long double height) const;

    // Each size and margin edit's text as shown, with the millimetres it
    // stands for: a text left as shown gives back the page's own value, not
    // the rounded one.
    struct TShown {
        std::string Text;
        long double Mm;
    };
    std::map<const gui::TEdit*, TShown> FShown;
    // The paper box's text as shown, with the page's paper: a paper the
    // printer does not list shows as the custom size, and is kept while the
    // box is left as shown and the sheet measures it.
    std::string FShownPaperText;
    int FShownPaper = 256;
    // The box's text before typing a size moved it to the custom size;
    // empty while the box holds the paper shown or picked.
    std::string FTypedFromText;
    // The sheet the box's paper measures, in the orientation it was
    // measured in: the page's as shown, or the printer's for a paper picked.
    struct TSheet {
        long double Width = 0, Height = 0;
        bool Landscape = false;
    };
    TSheet FBoxSheet;
    TqlrReportPage* FPage = nullptr;
    std::unique_ptr<rtl::TFreeWatch> FPageWatch;
    TqlrReport* FReport = nullptr;
    bool FUpdating = false;
};

} // namespace qlr
