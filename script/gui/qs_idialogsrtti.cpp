/*
 * Registers the script names for the standard dialogs: their option sets and enums, the dialog
 * classes, and the MessageDlg, InputBox and InputQuery functions. The constructor makes every
 * registered method call back into CallMethod. CallMethod chooses the branch by the class pointer
 * it is given and the upper-case method name. Execute on a dialog instance arrives with the
 * TCommonDialog class. The three functions arrive with a null class and take their arguments by
 * position from the caller.
 */
#include "script/gui/qs_idialogsrtti.h"

#include "platform/gui/DataModules.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/GuiClassInfo.h"
#include "platform/rtl/TypInfo.h"

namespace qs {

namespace {

using rtl::TClassInfo;
using rtl::TObject;

// Gives the class record for T as a pointer; CallMethod compares these pointers, so it relies on
// one record per type.
template <typename T>
const TClassInfo* Cls()
{
    return &rtl::typinfo_detail::ExternalClassInfo(typeid(T));
}

// Any parameter, whatever its variant type, is turned into text with VarToStr.
std::string StrParam(TqsMethodHelper* c, int i) { return rtl::VarToStr(c->GetParam(i)); }

} // namespace

TqsDialogsFunctions::TqsDialogsFunctions(TqsScript* AScript) : TqsRTTIModule(AScript)
{
    // Runs before any Cls lookup below.
    gui::DescribeGuiClasses();
    TqsScript* s = AScript;
    // Every registered method is routed back to this module's CallMethod; the lambda holds this,
    // so it is only usable while the module lives.
    auto call = [this](TObject* i, const TClassInfo* c, const std::string& n, TqsMethodHelper* h) {
        return CallMethod(i, c, n, h);
    };
    s->AddEnumSet("TOpenOptions",
                  "ofReadOnly, ofOverwritePrompt, ofHideReadOnly,ofNoChangeDir, ofShowHelp, ofNoValidate, "
                  "ofAllowMultiSelect,ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,"
                  "ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton,ofNoLongNames, "
                  "ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify,ofEnableSizing");
    s->AddEnumSet("TColorDialogOptions", "cdFullOpen, cdPreventFullOpen, cdShowHelp,cdSolidColor, cdAnyColor");
    s->AddEnumSet("TFontDialogOptions",
                  "fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, "
                  "fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, "
                  "fdWysiwyg, fdLimitSize, fdScalableOnly, fdApplyButton");
    s->AddEnumSet("TPrintDialogOptions", "poPrintToFile, poPageNums, poSelection,poWarning, poHelp, poDisablePrintToFile");
    s->AddEnumSet("TMsgDlgButtons",
                  "mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp");
    s->AddEnum("TFileEditStyle", "fsEdit, fsComboBox");
    s->AddEnum("TFontDialogDevice", "fdScreen, fdPrinter, fdBoth");
    s->AddEnum("TPrintRange", "prAllPages, prSelection, prPageNums");
    s->AddEnum("TMsgDlgType", "mtWarning, mtError, mtInformation, mtConfirmation, mtCustom");

    // Execute is registered only on TCommonDialog, the one class CallMethod answers for; the six
    // dialog classes below add no methods of their own.
    if (auto* c = s->AddClass(Cls<gui::TCommonDialog>(), "TComponent")) c->AddMethod("function Execute: Boolean", call);
    for (const TClassInfo* cls : {Cls<gui::TOpenDialog>(), Cls<gui::TSaveDialog>(), Cls<gui::TColorDialog>(),
                                  Cls<gui::TFontDialog>(), Cls<gui::TPrintDialog>(), Cls<gui::TPrinterSetupDialog>()})
        s->AddClass(cls, "TCommonDialog");

    // These global functions are added with no class, so they reach CallMethod with a null
    // ClassType.
    for (const char* d : {"function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Longint): Integer",
                          "function InputBox(ACaption, APrompt, ADefault: string): string",
                          "function InputQuery(ACaption, APrompt: string; var Value: string): Boolean"})
        s->AddMethod(d, call, "ctOther");
}

Variant TqsDialogsFunctions::CallMethod(TObject* Instance, const TClassInfo* ClassType, const std::string& MethodName,
                                        TqsMethodHelper* Caller)
{
    const std::string& n = MethodName;
    // An instance that is not a TCommonDialog, or any name other than EXECUTE, gives 0 instead of
    // showing a dialog.
    if (ClassType == Cls<gui::TCommonDialog>()) {
        auto* d = dynamic_cast<gui::TCommonDialog*>(Instance);
        return d && n == "EXECUTE" ? Variant(d->Execute()) : Variant(0);
    }
    // Any other class gives 0, so only the classless functions go on to the name checks below.
    if (ClassType) return Variant(0);
    if (n == "MESSAGEDLG") {
        // The type is range-checked before the enum cast; -1, or any value past mtCustom, raises
        // an error rather than making an invalid TMsgDlgType.
        int32_t type = Caller->GetParam(1).AsInteger();
        if (type < 0 || type > static_cast<int32_t>(gui::TMsgDlgType::mtCustom))
            throw rtl::EInvalidOperation("Invalid message dialog type " + std::to_string(type));
        // Only the buttons a script can name (mbYes .. mbHelp).
        auto buttons = gui::TMsgDlgButtons::FromMask(static_cast<uint32_t>(Caller->GetParam(2).AsInteger()) & 0x7FF);
        // pump: the answer is the last step
        return Variant(gui::MessageDlg(StrParam(Caller, 0), static_cast<gui::TMsgDlgType>(type), buttons,
                                       Caller->GetParam(3).AsInteger()));
    }
    // pump: the answer is the last step
    if (n == "INPUTBOX") return Variant(gui::InputBox(StrParam(Caller, 0), StrParam(Caller, 1), StrParam(Caller, 2)));
    // Value is a var parameter: its current text is read, edited in place by the dialog, then
    // stored back into the script's argument.
    if (n == "INPUTQUERY") {
        std::string value = StrParam(Caller, 2);
        // pump: only the script's call, which outlives it, is written after it
        bool ok = gui::InputQuery(StrParam(Caller, 0), StrParam(Caller, 1), value);
        // The argument is written back whether ok is true or false.
        Caller->SetParam(2, Variant(value));
        return Variant(ok);
    }
    return Variant(0);
}

} // namespace qs
