// Building the documents: the option blocks, the memo, the scripts and the
// copy of the layout file.
#include "app/TEDocuments.h"

#include <memory>
#include <vector>

#include "app/ObserverDataLists.h"
#include "app/SEPaths.h"
#include "app/XmlFiles.h"
#include "compute/AstroBase.h"
#include "compute/AstroMath.h"
#include "compute/DatesAndTimes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "xml/XmlDom.h"

namespace app {

using compute::TLELocalCircumstances;
using compute::TSELocalCircumstances;
using xml::TWideXmlDom;
using xml::TWideXmlNode;

namespace {

// Turns one eclipse and one location into an XML document for the sibling ephemeris program.
// BuildSolarTEDocument and BuildLunarTEDocument work out the contact texts, the file name, the
// memo text, the script editors and the shortcut names, and gather them in a TDocumentParts.
// WriteDocument then writes the fixed option blocks in a set order and appends the layout file's
// root under Docking as the last step. The doc passed in must already have a root element, which
// is renamed and filled but never replaced. Contact texts are shifted by the location's time
// shift, while the date in the file name stays in universal time.
const std::string CreditLine = "Eclipse Predictions by Fred Espenak, NASA's GSFC";
// AppendLayout looks this name up beside the executable, as ProgramPath plus this name.
const std::string LayoutFileName = "l1.lyt";
// JoinLines puts this after every memo line, the last one included.
const std::string CRLF = "\r\n";

// An 80-character rule of dashes that closes each memo section; DoubleSeparator has the same width
// in equals signs, so the rules line up in the fixed-pitch font that WriteMemo sets.
std::string Separator()
{
    return RepeatString("-", 80);
}

std::string DoubleSeparator()
{
    return RepeatString("=", 80);
}

// Catalogue values in the memo.
std::string CatalogueNumber(long double value)
{
    // Fixed notation with precision 8 and 4 decimals, so a gamma of 0.3 is shown as "0.3000";
    // magnitude, saros, lunation and catalogue numbers all use the same form.
    return rtl::FloatToStrF(value, rtl::TFloatFormat::ffFixed, 8, 4);
}

char FirstLetter(const std::string& text)
{
    // An empty type text gives '\0', which matches no case in the callers' switches, so no type
    // line or type word is produced.
    return text.empty() ? '\0' : text[0];
}

// Converts the geographic longitude from radians through a degrees-minutes-seconds record into the
// compute library's text form; LatitudeText below does the same for latitude.
std::string LongitudeText(const TObserverData& location)
{
    compute::TDMS dms;
    compute::RadiansToDMS(dms, location.GeoLongitude());
    std::string text;
    compute::LongitudeToText(dms, text);
    return text;
}

std::string LatitudeText(const TObserverData& location)
{
    compute::TDMS dms;
    compute::RadiansToDMS(dms, location.GeoLatitude());
    std::string text;
    compute::LatitudeToText(dms, text);
    return text;
}

std::string TimeShiftName(int32_t mode)
{
    // This name goes into the time dialog's TimeShift entry; any mode other than tsmMLT or tsmSTZ,
    // tsmNone included, gets "no time shift", which matches the 0 that TETimeShift returns.
    switch (mode) {
    case tsmMLT: return "mean local time";
    case tsmSTZ: return "standard time zone";
    default: return "no time shift";
    }
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    // Every line, even the last, gets a CRLF, so three lines give text that ends in a line break,
    // and an empty vector gives "".
    for (const auto& line : lines) text += line + CRLF;
    return text;
}

// The memo lines naming the catalogue the values come from and the place the
// local circumstances below them are for.
void AppendSourceAndPlace(std::vector<std::string>& m, const char* kind, const TObserverData& location)
{
    // The block runs: a blank line, the catalogue source and credit, a double rule, a blank line,
    // then the place name, longitude and latitude, closed by a single rule; the caller adds the
    // local-circumstance lines after it.
    m.push_back("");
    m.push_back(std::string("Data from Five Millennium Canon of ") + kind + " Eclipses -1999 to +3000");
    m.push_back(CreditLine);
    m.push_back(DoubleSeparator());
    m.push_back("");
    m.push_back("Local Circumstances at " + location.Place());
    m.push_back("  Longitude: " + LongitudeText(location));
    m.push_back("  Latitude : " + LatitudeText(location));
    m.push_back(Separator());
}

std::string GoToScript(const std::string& contact)
{
    // Builds a script that moves the sibling to the contact; the contact text sits in single
    // quotes as the argument of StrToJD, so it must be in the form that TEContactText produces.
    return "begin" + CRLF + "  GoToJD(StrToJD('" + contact + "'));" + CRLF + "end;";
}

// One script editor: ID is its number in the Scripts list; Caption is both the stem of its file
// name and the name that the shortcuts refer to; Contact is the text that GoToScript jumps to.
struct TEditor {
    int32_t ID;
    std::string Caption;
    std::string Contact;
};

// What differs between the solar and the lunar document.
struct TDocumentParts {
    // The generated name, also written as the root's SFN entry.
    std::string FileName;
    bool Lunar = false;
    // Seconds added to universal time for every contact text, as TETimeShift gives them.
    int32_t TimeShift = 0;
    // The maximum's contact text, which becomes the time dialog's first date.
    std::string MaximumText;
    std::string MemoText;
    // These are written after the fixed Control Script editor, which has ID 0, so IDs here start
    // at 1.
    std::vector<TEditor> Editors;
    std::vector<std::string> ShortCuts;  // empty: no AssignedScripts
};

void WriteBodies(TWideXmlNode* parent, const char* listName, const char* itemName, int count,
                 const std::vector<int>& selected)
{
    // Writes count items numbered idx 0 to count-1; an item is "true" only when its index appears
    // in selected, so repeated indices or ones outside that range add nothing.
    TWideXmlNode* list = parent->NodeNew(listName);
    for (int i = 0; i < count; ++i) {
        TWideXmlNode* item = list->NodeNew(itemName);
        item->AttributeAdd("idx", i);
        bool on = false;
        for (int s : selected) on = on || s == i;
        // The sibling reads these in lower case.
        item->SetValue(on ? "true" : "false");
    }
}

void WriteEphemeris(TWideXmlNode* root, const TDocumentParts& parts, const TObserverData& location)
{
    // Fixed option values; between documents only the body and quantity choices, the time shift,
    // the observer data and the daylight saving list differ.
    TWideXmlNode* e = root->NodeNew("Ephemeris");
    e->WriteInteger("AzimuthMode", 0);
    e->WriteInteger("CorrectionMode", 1);
    e->WriteInteger("DifferenceMode", 0);
    e->WriteInteger("DataView", 0);
    e->WriteInteger("EphemerisType", 0);
    e->WriteInteger("ReferenceFrame", 2);
    e->WriteInteger("CoordinateCenter", 3);
    e->WriteInteger("MagMode", 1);
    e->WriteBool("MoonCorrection", true);
    e->WriteBool("Nutation", true);
    e->WriteBool("Refraction", true);
    e->WriteBool("ShowLocalCalendar", false);
    e->WriteInteger("ReferenceBody", 10);
    // The azimuth mode is settled last and keeps its first place.
    e->WriteInteger("AzimuthMode", 1);

    TWideXmlNode* calendar = e->NodeNew("LocalCalendar");
    calendar->WriteInteger("Type", 0);
    calendar->WriteFloat("Introduction", 2299160.5);

    // The solar document selects indices 9 and 10 among the bodies and one more quantity (18) than
    // the lunar one; the star chart's CentralBody uses the same two indices.
    WriteBodies(e, "Bodies", "Body", 255, parts.Lunar ? std::vector<int>{9} : std::vector<int>{9, 10});
    WriteBodies(e, "Quantities", "Quantity", 57,
                parts.Lunar ? std::vector<int>{12, 13, 14, 15} : std::vector<int>{12, 13, 14, 15, 18});

    // TimeShift holds the seconds from TETimeShift, while the time dialog carries the mode's name;
    // both come from the same context mode.
    TWideXmlNode* dates = e->NodeNew("DateTimeList");
    dates->WriteInteger("TimeShift", parts.TimeShift);
    dates->WriteInteger("TimeScale", 1);
    dates->WriteBool("UseDST", true);
    dates->WriteBool("ShowSeconds", true);
    // The location's daylight saving list is written both here and in the Observer block.
    dates->WriteString("DSTs", location.DSTs());

    TWideXmlNode* observer = e->NodeNew("Observer");
    observer->WriteString("Place", location.Place());
    // The angles are written as stored, in radians, unlike the degrees that TELocalCircumstances
    // passes to the computation.
    observer->WriteFloat("GeoLongitude", static_cast<double>(location.GeoLongitude()));
    observer->WriteFloat("GeoLatitude", static_cast<double>(location.GeoLatitude()));
    observer->WriteFloat("GeoElevation", static_cast<double>(location.GeoElevation()));
    observer->WriteFloat("Temperature", static_cast<double>(location.Temperature()));
    observer->WriteFloat("Pressure", static_cast<double>(location.Pressure()));
    observer->WriteInteger("StdTimeZone", location.StdTimeZone());
    observer->WriteString("DSTs", location.DSTs());

    TWideXmlNode* format = e->NodeNew("Format");
    format->WriteInteger("AngleFmt", 0);
    format->WriteInteger("DateTimeFmt", 0);
    format->WriteInteger("TimeSpanFmt", 1);
    format->WriteInteger("SatelliteDistFmt", 1);
    format->WriteInteger("PhaseFmt", 0);
    format->WriteInteger("RAFmt", 0);
    format->WriteInteger("VelocityFmt", 0);

    TWideXmlNode* small = e->NodeNew("SmallBodies");
    // Three small bodies are always listed, each as a Body node that holds only its Name.
    for (const char* name : {"1 Ceres", "2 Pallas", "3 Juno"}) small->NodeNew("Body")->WriteString("Name", name);
}

void WriteTimeDlg(TWideXmlNode* root, const TDocumentParts& parts, int32_t timeShiftMode)
{
    TWideXmlNode* t = root->NodeNew("TimeDlg");
    t->WriteInteger("Definition", 0);
    t->WriteInteger("TimeScale", 1);
    t->WriteString("TimeShift", TimeShiftName(timeShiftMode));
    // JD01 takes the maximum's contact text, so the dialog starts at the eclipse maximum in the
    // document's time scale: lc.JD2 for a solar eclipse, JD[3] for a lunar one.
    t->WriteString("JD01", parts.MaximumText);
    t->WriteString("JD02", "Today");
    t->WriteString("JD12", "Tomorrow");
    t->WriteString("GoTo1", "JD0");
    t->WriteString("GoTo2", "Now");
    t->WriteString("StepsA", "600");
    t->WriteString("StepsB", "600");
    // The step counts and step sizes are written as text, the same form as the other dialog
    // entries.
    t->WriteString("StepSize1", "0:00:15");
    t->WriteString("StepSize2", "1:00");
    t->WriteString("Discrete", "");
    t->WriteString("Script", "");
}

void WriteStarChart(TWideXmlNode* root, bool lunar)
{
    TWideXmlNode* s = root->NodeNew("StarChart");
    TWideXmlNode* panel = s->NodeNew("ToolPanel");
    panel->WriteInteger("Left", 20);
    panel->WriteInteger("Top", 20);
    panel->WriteBool("Collapsed", false);
    s->NodeNew("ViewPort")->WriteFloat("dLat", 10);
    s->WriteInteger("EpochMode", 0);
    s->WriteInteger("GridMode", 2);
    // The chart is centred on the same body index that the ephemeris block selects: 9 for lunar,
    // 10 for solar, and it is held centred.
    s->WriteInteger("CentralBody", lunar ? 9 : 10);
    s->WriteBool("HoldCentered", true);
}

void WriteMemo(TWideXmlNode* root, const std::string& text)
{
    TWideXmlNode* m = root->NodeNew("Memo");
    // Word wrap off and an 8-point fixed-pitch font keep the 80-column rules and the aligned
    // labels of the memo intact.
    m->WriteString("Text", text);
    m->WriteBool("Wordwrap", false);
    TWideXmlNode* font = m->NodeNew("Font");
    font->WriteString("Font", "Courier New");
    font->WriteInteger("Size", 8);
    font->WriteInteger("Color", 0);
}

void WriteEditor(TWideXmlNode* scripts, const std::string& fileName, const std::string& caption, bool unnamed,
                 int32_t id, const std::string& script)
{
    // Every editor gets language 0 and a cursor at 0,0; only the file name, caption, unnamed flag,
    // ID and script vary.
    TWideXmlNode* e = scripts->NodeNew("Editor");
    e->WriteString("Filename", fileName);
    e->WriteString("Caption", caption);
    e->WriteBool("IsUnnamed", unnamed);
    e->WriteInteger("Language", 0);
    e->WriteInteger("CurX", 0);
    e->WriteInteger("CurY", 0);
    e->WriteInteger("ID", id);
    e->WriteString("Script", script);
}

void WriteScript(TWideXmlNode* root, const TDocumentParts& parts)
{
    TWideXmlNode* s = root->NodeNew("Script");
    TWideXmlNode* form = s->NodeNew("Form");
    form->WriteInteger("Left", 20);
    form->WriteInteger("Top", 100);
    form->WriteInteger("Width", 500);
    form->WriteInteger("Height", 500);
    form->WriteBool("Visible", true);
    form->WriteInteger("SplitterPos", 200);

    TWideXmlNode* scripts = s->NodeNew("Scripts");
    // Always written first, unnamed, with an empty script and ID 0.
    WriteEditor(scripts, "Control Script.tesp", "Control Script", true, 0, "begin end;");
    for (const TEditor& e : parts.Editors)
        WriteEditor(scripts, e.Caption + ".tesp", e.Caption, false, e.ID, GoToScript(e.Contact));

    // Writes OnShortCut0, OnShortCut1 and so on in the order of ShortCuts, each value an editor
    // caption; with no shortcuts, no AssignedScripts node is written at all.
    auto assigned = [&] {
        if (parts.ShortCuts.empty()) return;
        TWideXmlNode* a = s->NodeNew("AssignedScripts");
        for (std::size_t i = 0; i < parts.ShortCuts.size(); ++i)
            a->WriteString("OnShortCut" + std::to_string(i), parts.ShortCuts[i]);
    };
    // Lunar documents get AssignedScripts before LastID and ID, solar ones after them; only the
    // order of the elements differs.
    if (parts.Lunar) assigned();
    // LastID and ID are fixed, whatever number of editors was written.
    s->WriteInteger("LastID", 7);
    s->WriteInteger("ID", 3);
    if (!parts.Lunar) assigned();
}

// The root element of the layout file beside the executable, copied whole
// into a new last child of root.
void AppendLayout(TWideXmlNode* root)
{
    auto layout = std::make_unique<TWideXmlDom>();
    const std::string fileName = ProgramPath + LayoutFileName;
    // The size is checked before parsing, and the reader gets the same byte limit as MaxBytes,
    // while MaxDepth bounds the nesting at 256 levels.
    CheckFileToRead(fileName, MaxLayoutFileSize, "layout file");
    try {
        TXmlReadLimits limits;
        limits.MaxBytes = MaxLayoutFileSize;
        limits.MaxDepth = 256;
        LoadXmlFileWithin(*layout, fileName, limits, "layout file");
    } catch (const std::exception& e) {
        // A missing file keeps the library's error; of a damaged one only a
        // printable excerpt of the reader's message, which may quote its bytes.
        if (!rtl::FileExists(fileName)) throw;
        throw rtl::EReadError("The layout file \"" + fileName + "\" is damaged: " + PrintableExcerpt(e.what(), 200));
    }
    // This node is created only after a successful load, so after any exception root has no
    // Docking child; a layout without a root leaves Docking empty.
    TWideXmlNode* docking = root->NodeNew("Docking");
    if (TWideXmlNode* source = layout->Root()) docking->Assign(source);
}

void WriteDocument(const TTEContext& context, TWideXmlDom& doc, const TDocumentParts& parts,
                   const TObserverData& location)
{
    // The root must already exist; SetName gives it the name TEDocumentRoot, whatever name it was
    // created with.
    TWideXmlNode* root = doc.Root();
    root->SetName(TEDocumentRoot);
    // The children are written in this order: format version 4.0, the content text, SFN, DeltaT,
    // Ephemeris, TimeDlg, Scripting, StarChart, Memo, Script and, last, Docking from the layout
    // file.
    root->WriteInteger("Major", 4);
    root->WriteInteger("Minor", 0);
    root->WriteString("Content", "Tolmira Ephemeris Document File");
    root->WriteString("SFN", parts.FileName);
    TWideXmlNode* deltaT = root->NodeNew("DeltaT");
    // The delta-T settings come from the global flag and the context's file name, not from the
    // location.
    deltaT->WriteBool("UseInternalDeltaTTable", compute::UseInternalDeltaTTable);
    deltaT->WriteString("DeltaTFile", context.DeltaTTableFile);
    WriteEphemeris(root, parts, location);
    WriteTimeDlg(root, parts, context.TimeShiftMode);
    root->NodeNew("Scripting")->WriteInteger("Language", 0);
    WriteStarChart(root, parts.Lunar);
    WriteMemo(root, parts.MemoText);
    WriteScript(root, parts);
    // This runs last because it can throw; a failure leaves doc filled with every block except
    // Docking.
    AppendLayout(root);
}

std::string GeneratedFileName(long double maximumJD, const std::string& typeWord, const char* kind,
                              const TObserverData& location)
{
    // The UT date of the maximum, then the type word and kind, giving "YYYY-MM-DD - Total Solar
    // Eclipse - " followed by the place and ".tlx"; an unknown type leaves typeWord empty, giving
    // "... - Solar Eclipse - ...".
    std::string name = UTDateText(maximumJD) + " - " + typeWord + kind + location.Place() + ".tlx";
    // The name is cleaned first and then limited, so the limit applies to the cleaned text.
    CleanFileName(name);
    LimitFileName(name);
    return name;
}

} // namespace

std::string UTDateText(long double jd)
{
    compute::TDateTimeRec rec;
    // Zone 0 keeps the date in universal time, whatever the location table's time scale; file
    // names and folder names use it.
    compute::JDToCivilDateRec(0, rec, jd);
    std::string text;
    compute::DateRecToYMDText(rec, text);
    return text;
}

std::string RepeatString(const std::string& text, int32_t count)
{
    std::string result;
    // A count of 0 or less never enters the loop, so the result is "".
    for (int32_t i = 0; i < count; ++i) result += text;
    return result;
}

int32_t TETimeShift(int32_t timeShiftMode, const TObserverData& location)
{
    switch (timeShiftMode) {
    case tsmMLT: return location.MeanLocalTimeShift();
    case tsmSTZ: return location.StdTimeZone();
    default: return 0;
    }
}

std::string TEContactText(long double jd, int32_t zone)
{
    // A Julian Day of exactly 0 marks a contact that does not exist and gives "", so its memo line
    // shows only the label.
    if (jd == 0) return "";
    compute::TDateTimeRec rec;
    // The zone shift is applied during the calendar conversion, so the text shows the civil time
    // in the location table's scale.
    compute::JDToCivilDateRec(zone, rec, jd);
    std::string text;
    compute::DateTimeRecToText(rec, 0, true, text);
    return text;
}

bool BuildSolarTEDocument(const TTEContext& context, TWideXmlDom& doc, const TObserverData& location,
                          const TSELocalCircumstances& lc, std::string& fileName)
{
    // The type seen at this place, which may differ from the catalogue's global type printed in
    // the memo's first block.
    const char local = lc.EclipseType;
    // 'N' means no eclipse is seen here; then nothing is built and doc stays untouched, as it also
    // does when the context holds no solar eclipse.
    if (local == 'N' || !context.SolarEclipse) return false;
    const compute::TSolarEclipse& se = *context.SolarEclipse;

    TDocumentParts parts;
    parts.TimeShift = TETimeShift(context.TimeShiftMode, location);
    // All five contacts are converted; the interior ones come out as "" when their Julian Day is
    // 0.
    const long double jd[5] = {lc.JD0, lc.JD1, lc.JD2, lc.JD3, lc.JD4};
    std::string C[5];
    for (int i = 0; i < 5; ++i) C[i] = TEContactText(jd[i], parts.TimeShift);
    parts.MaximumText = C[2];

    std::string typeWord;
    // A local type other than T, A, P or H leaves typeWord empty.
    switch (local) {
    case 'T': typeWord = "Total "; break;
    case 'A': typeWord = "Annular "; break;
    case 'P': typeWord = "Partial "; break;
    case 'H': typeWord = "Hybrid "; break;
    }
    // The file is named after the maximum, JD2.
    parts.FileName = GeneratedFileName(lc.JD2, typeWord, "Solar Eclipse - ", location);

    std::vector<std::string> m;
    m.push_back("Solar Eclipse of " + se.DT());
    m.push_back(Separator());
    // The catalogue block uses the eclipse's own type, read from the first letter of its type
    // text; an empty or other type adds no line.
    switch (FirstLetter(se.EclipseType())) {
    case 'T': m.push_back("Eclipse type    : total"); break;
    case 'A': m.push_back("Eclipse type    : annular"); break;
    case 'P': m.push_back("Eclipse type    : partial"); break;
    case 'H': m.push_back("Eclipse type    : hybrid"); break;
    }
    m.push_back("Magnitude       : " + CatalogueNumber(se.Magnitude()));
    m.push_back("Gamma           : " + CatalogueNumber(se.Gamma()));
    m.push_back("Saros number    : " + CatalogueNumber(se.Saros()));
    m.push_back("Lunation number : " + CatalogueNumber(se.Lunation()));
    m.push_back("Catalogue number: " + CatalogueNumber(se.CatNo()));
    AppendSourceAndPlace(m, "Solar", location);
    switch (local) {
    case 'T': m.push_back("Eclipse type      : total"); break;
    case 'A': m.push_back("Eclipse type      : annular"); break;
    case 'P': m.push_back("Eclipse type      : partial"); break;
    case 'H': m.push_back("Eclipse type      : hybrid"); break;
    }
    // Interior contacts are listed only for total, annular or hybrid local types; a partial view
    // shows only first contact, maximum and last contact.
    const bool central = local == 'A' || local == 'H' || local == 'T';
    // The local magnitude gets 3 decimals, the catalogue values 4.
    m.push_back("Magnitude         : " + rtl::FloatToStrF(lc.Magnitude, rtl::TFloatFormat::ffFixed, 8, 3));
    m.push_back("First contact     : " + C[0]);
    if (central) m.push_back("First int. contact: " + C[1]);
    m.push_back("Maximum eclipse   : " + C[2]);
    if (central) m.push_back("Last int. contact : " + C[3]);
    m.push_back("Last contact      : " + C[4]);
    m.push_back(DoubleSeparator());
    m.push_back("");
    // These hints name the three scripts in the same order in which ShortCuts lists them below.
    m.push_back("Press F11 to go to first contact.");
    m.push_back("Press F12 to go to max. eclipse.");
    m.push_back("Press Ctrl+F11 to go to last contact.");
    parts.MemoText = JoinLines(m);

    // IDs 1 to 3 follow the Control Script's 0; the editors jump to first contact, maximum and
    // last contact, and ShortCuts names the same three captions.
    parts.Editors = {{1, "Go to First Contact", C[0]}, {2, "Go to Maximum Eclipse", C[2]}, {3, "Go to Last Contact", C[4]}};
    parts.ShortCuts = {"Go to First Contact", "Go to Maximum Eclipse", "Go to Last Contact"};

    WriteDocument(context, doc, parts, location);
    fileName = parts.FileName;
    return true;
}

bool BuildLunarTEDocument(const TTEContext& context, TWideXmlDom& doc, const TObserverData& location,
                          const TLELocalCircumstances& lc, std::string& fileName)
{
    // Nothing is built, and doc stays untouched, when State is 0 or when no lunar eclipse is set.
    if (lc.State == 0 || !context.LunarEclipse) return false;
    const compute::TLunarEclipse& le = *context.LunarEclipse;
    const char type = FirstLetter(le.EclipseType());
    // 'P' and 'T' both have partial contacts, only 'T' has total ones, and 'N' has neither.
    const bool partial = type == 'P' || type == 'T';
    const bool total = type == 'T';

    TDocumentParts parts;
    parts.Lunar = true;
    parts.TimeShift = TETimeShift(context.TimeShiftMode, location);
    // C1..C7; the partial and total contacts only for eclipses that have them.
    std::string C[7];
    for (int i = 0; i < 7; ++i) {
        // Indices 1 and 5 are the partial contacts and 2 and 4 the total ones, while 0, 3 and 6
        // are always filled; for example, a penumbral eclipse fills only C[0], C[3] and C[6], and
        // the others stay "".
        const bool exists = (i == 1 || i == 5) ? partial : (i == 2 || i == 4) ? total : true;
        if (exists) C[i] = TEContactText(lc.JD[i], parts.TimeShift);
    }
    // C[3] is the maximum, and its Julian Day also supplies the date in the file name.
    parts.MaximumText = C[3];

    std::string typeWord;
    switch (type) {
    case 'N': typeWord = "Penumbral "; break;
    case 'P': typeWord = "Partial "; break;
    case 'T': typeWord = "Total "; break;
    }
    parts.FileName = GeneratedFileName(lc.JD[3], typeWord, "Lunar Eclipse - ", location);

    std::vector<std::string> m;
    // Trim drops the trailing space of typeWord, so "Total " gives "Total Lunar Eclipse of "
    // followed by the catalogue's date text.
    m.push_back(rtl::Trim(typeWord) + " Lunar Eclipse of " + le.DT());
    m.push_back(Separator());
    m.push_back("Magnitude (pen.) : " + CatalogueNumber(le.MagPenumbra()));
    m.push_back("Magnitude (umbra): " + CatalogueNumber(le.MagUmbra()));
    m.push_back("Gamma            : " + CatalogueNumber(le.Gamma()));
    m.push_back("Saros number     : " + CatalogueNumber(le.Saros()));
    m.push_back("Lunation number  : " + CatalogueNumber(le.Lunation()));
    m.push_back("Catalogue number : " + CatalogueNumber(le.CatNo()));
    AppendSourceAndPlace(m, "Lunar", location);
    m.push_back("Penumbral phase begins: " + C[0]);
    // Partial lines appear for P and T, total lines only for T, so a penumbral memo lists just
    // begin, maximum and end.
    if (partial) m.push_back("Partial phase begins  : " + C[1]);
    if (total) m.push_back("Total phase begins    : " + C[2]);
    m.push_back("Maximum eclipse       : " + C[3]);
    if (total) m.push_back("Total phase ends      : " + C[4]);
    if (partial) m.push_back("Partial phase ends    : " + C[5]);
    m.push_back("Penumbral phase ends  : " + C[6]);
    m.push_back(DoubleSeparator());
    m.push_back("");
    // The hints name the deepest phase the eclipse has; a type letter other than N, P or T gets no
    // hints.
    const char* phase = total ? "total" : partial ? "partial" : type == 'N' ? "penumbral" : nullptr;
    if (phase) {
        m.push_back(std::string("Press F11 to go to begin of ") + phase + " phase.");
        m.push_back("Press F12 to go to maximum eclipse.");
        m.push_back(std::string("Press Ctrl+F11 to go to end of ") + phase + " phase.");
    }
    parts.MemoText = JoinLines(m);

    // A type letter other than N, P or T leaves Editors and ShortCuts empty, so the scripts block
    // holds only the Control Script and no AssignedScripts.
    switch (type) {
    case 'N':
        parts.Editors = {{1, "Go to Begin of Penumbral Phase", C[0]},
                         {2, "Go to Maximum Eclipse", C[3]},
                         {3, "Go to End of Penumbral Phase", C[6]}};
        parts.ShortCuts = {"Go to Begin of Penumbral Phase", "Go to Maximum Eclipse", "Go to End of Penumbral Phase"};
        break;
    case 'P':
        parts.Editors = {{1, "Go to Begin of Partial Phase", C[1]},
                         {2, "Go to Maximum Eclipse", C[3]},
                         {3, "Go to End of Partial Phase", C[5]}};
        parts.ShortCuts = {"Go to Begin of Partial Phase", "Go to Maximum Eclipse", "Go to End of Partial Phase"};
        break;
    // A total eclipse gets five editors but only three shortcuts, for the begin and end of the
    // total phase and the maximum; the partial-phase editors can be reached only through the
    // script list.
    case 'T':
        parts.Editors = {{1, "Go to Begin of Partial Phase", C[1]},
                         {2, "Go to Begin of Total Phase", C[2]},
                         {3, "Go to Maximum Eclipse", C[3]},
                         {4, "Go to End of Total Phase", C[4]},
                         {5, "Go to End of Partial Phase", C[5]}};
        parts.ShortCuts = {"Go to Begin of Total Phase", "Go to Maximum Eclipse", "Go to End of Total Phase"};
        break;
    }

    WriteDocument(context, doc, parts, location);
    // fileName is set only after WriteDocument returns, so when the layout load throws it keeps
    // its earlier value.
    fileName = parts.FileName;
    return true;
}

} // namespace app
