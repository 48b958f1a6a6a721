// Saving the documents, the commands of the location table, and the
// hand-over to the running or started sibling.
#include <iostream>
#include <memory>
#include <vector>

#include "app/ObserverDataLists.h"
#include "app/Pipes.h"
#include "app/SEPaths.h"
#include "app/TEDocuments.h"
#include "compute/AstroMath.h"
#include "compute/DatesAndTimes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/sys/WindowMessages.h"
#include "xml/XmlDom.h"

namespace app {

using compute::TLELocalCircumstances;
using compute::TSELocalCircumstances;
using xml::TWideXmlDom;

namespace {

// Saves the built documents, writes one per place in bulk, or hands the selected place's document
// to the sibling program. Each command starts from a location, either the table's selected row or
// each copied place, and computes its local circumstances with TELocalCircumstances. It then
// builds a document whose root is TEDocumentRoot and either saves it through SaveBuilt or, in
// RunInTE, sends it through the context's pipe client. The global flags TEFound and
// TEPipeInterface decide whether anything happens and which hand-over path is taken, and Lunar
// picks the lunar or solar variant throughout.
bool Lunar(const TTEContext& context)
{
    return context.EventType == TEEventLunar;
}

void Message(const TTEContext& context, const std::string& text)
{
    // With no ShowMessage set, the text goes to standard error followed by a line end.
    if (const auto show = context.ShowMessage) show(text);
    else std::cerr << text << std::endl;
}

const TObserverData* SelectedLocation(const TTEContext& context)
{
    // Nothing counts as selected while no sibling is known, so every table command stops here.
    if (!TEFound || !context.Locations) return nullptr;
    // Both ends are guarded: the default of -1, or an index at or beyond Count, gives nullptr.
    if (context.SelectedIndex < 0 || context.SelectedIndex >= context.Locations->Count()) return nullptr;
    return context.Locations->Items(context.SelectedIndex);
}

// Saves a built document to folder + name, or where the user chooses.
bool SaveBuilt(const TTEContext& context, TWideXmlDom& doc, const std::string& folder, std::string& fileName,
               const std::string& generated, bool ask)
{
    // A given fileName is taken relative to folder, and an empty one is replaced by the generated
    // name; for example, folder "F/" with an empty fileName gives "F/" plus the generated name.
    fileName = folder + (fileName.empty() ? generated : fileName);
    if (ask) {
        TTESaveRequest request;
        request.Title = TESaveDialogTitle;
        request.Filter = TESaveDialogFilter;
        request.DefaultExt = "tlx";
        request.InitialDir = folder;
        // The dialog gets the folder as its initial directory and only the name part as its
        // proposal.
        request.FileName = rtl::ExtractFileName(fileName);
        std::string chosen;
        // An unset dialog counts as declined, as does a cancel; then nothing is written and
        // fileName keeps the proposed path.
        if (!context.SaveDialog || !std::function(context.SaveDialog)(request, chosen)) return false;
        // The chosen path replaces the whole name, folder included.
        fileName = chosen;
    }
    doc.SaveToFile(fileName);
    return true;
}

} // namespace

bool SaveSolarTEDocument(const TTEContext& context, const std::string& folder, std::string& fileName, bool ask,
                         const TSELocalCircumstances& lc, const TObserverData& location)
{
    // The document is created with TEDocumentRoot as its root, because the builders fill an
    // existing root.
    auto doc = std::make_unique<TWideXmlDom>(TEDocumentRoot);
    std::string generated;
    // A place where the eclipse is not seen returns false before any dialog is shown or file
    // written.
    if (!BuildSolarTEDocument(context, *doc, location, lc, generated)) return false;
    return SaveBuilt(context, *doc, folder, fileName, generated, ask);
}

bool SaveLunarTEDocument(const TTEContext& context, const std::string& folder, std::string& fileName, bool ask,
                         const TLELocalCircumstances& lc, const TObserverData& location)
{
    auto doc = std::make_unique<TWideXmlDom>(TEDocumentRoot);
    std::string generated;
    if (!BuildLunarTEDocument(context, *doc, location, lc, generated)) return false;
    return SaveBuilt(context, *doc, folder, fileName, generated, ask);
}

bool TELocalCircumstances(const TTEContext& context, const TObserverData& location, TSELocalCircumstances& se,
                          TLELocalCircumstances& le)
{
    // The location stores radians, but the computation is given degrees.
    const long double longitude = compute::RadiansToDeg(location.GeoLongitude());
    const long double latitude = compute::RadiansToDeg(location.GeoLatitude());
    if (Lunar(context)) {
        if (!context.LunarEclipse) return false;
        // The struct is reset before it is filled, so nothing of an earlier computation survives;
        // only the struct for the context's event type is filled, and the other stays as the
        // caller passed it.
        le = TLELocalCircumstances();
        le.Longitude = longitude;
        le.Latitude = latitude;
        return context.LunarEclipse->LocalCircumstances(le);
    }
    if (!context.SolarEclipse) return false;
    se = TSELocalCircumstances();
    se.Longitude = longitude;
    se.Latitude = latitude;
    return context.SolarEclipse->LocalCircumstances(se);
}

void SaveTEDocumentForSelection(const TTEContext& context)
{
    const TObserverData* location = SelectedLocation(context);
    if (!location) return;
    TSELocalCircumstances se;
    TLELocalCircumstances le;
    if (!TELocalCircumstances(context, *location, se, le)) return;
    std::string fileName;
    // The empty fileName makes the dialog propose the generated name inside TEDocumentsPath;
    // whether the user saved or not is not reported.
    if (Lunar(context)) SaveLunarTEDocument(context, TEDocumentsPath, fileName, true, le, *location);
    else SaveSolarTEDocument(context, TEDocumentsPath, fileName, true, se, *location);
}

namespace {

// The places of the list as they are now, for a run that pumps messages
// while the user may edit the list.
std::vector<std::unique_ptr<TObserverData>> PlacesNow(const TObserverDataList& list)
{
    std::vector<std::unique_ptr<TObserverData>> places;
    places.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        auto copy = std::make_unique<TObserverData>();
        copy->Assign(list.Items(i));
        // Cleared so that these copies raise no change notice; the run reads only the copies, so
        // edits made to the list during the run do not affect it.
        copy->OnChanged = nullptr;
        places.push_back(std::move(copy));
    }
    return places;
}

// Writes the document of one place into the folder of its maximum's date;
// true when one was written (none where the eclipse is not seen).
bool CreateTEDocument(const TTEContext& context, const TObserverData& location)
{
    TSELocalCircumstances se;
    TLELocalCircumstances le;
    if (!TELocalCircumstances(context, location, se, le)) return false;
    // Solar folders take the UT date of JD2, lunar ones the UT date of JD[3]; places whose maximum
    // falls on the same UT date share a folder.
    const std::string folder = TEDocumentsPath + (Lunar(context) ? "Lunar Eclipse of " : "Solar Eclipse of ") +
                               UTDateText(Lunar(context) ? le.JD[3] : se.JD2) + "/";
    // The folder is made before the document is built.
    if (!rtl::DirectoryExists(folder) && !rtl::ForceDirectories(folder))
        throw rtl::EInOutError("Cannot create the folder \"" + folder + "\".");
    std::string fileName;
    // An empty fileName with ask false writes the generated name straight into the folder and
    // replaces any existing file of that name.
    return Lunar(context) ? SaveLunarTEDocument(context, folder, fileName, false, le, location)
                          : SaveSolarTEDocument(context, folder, fileName, false, se, location);
}

} // namespace

TTEDocumentsRun CreateAllTEDocuments(const TTEContext& context, const TTEDocumentsStep& step)
{
    TTEDocumentsRun run;
    if (!TEFound || !context.Locations) return run;
    // The copies are taken once, so Places is the list's count when the run starts.
    const auto places = PlacesNow(*context.Locations);
    run.Places = static_cast<int>(places.size());
    for (int i = 0; i < run.Places; ++i) {
        if (CreateTEDocument(context, *places[static_cast<std::size_t>(i)])) ++run.Written;
        // A false answer after the last place does not count as stopped: with 3 places, false
        // after place 2 sets Stopped with at most 2 documents written, while false after place 3
        // leaves Stopped false.
        if (step && !step(i + 1, run.Places) && i + 1 < run.Places) {
            run.Stopped = true;
            break;
        }
    }
    return run;
}

std::string TEDocumentsStoppedText(const TTEDocumentsRun& run)
{
    return "Stopped: " + std::to_string(run.Written) + " of " + std::to_string(run.Places) +
           " documents written.";
}

bool ConnectTEClient(const TTEContext& context)
{
    TPipeClient* client = context.TEClient;
    // Without a client the result is false; a client that is already connected is reused without
    // reconnecting.
    if (!client) return false;
    if (client->Connected()) return true;
    client->SetServerName("");
    return client->Connect(TEConnectWait);
}

TTEHandOver RunInTE(const TTEContext& context, std::string* fileName)
{
    const TObserverData* location = SelectedLocation(context);
    if (!location) return TTEHandOver::thoNothing;
    TSELocalCircumstances se;
    TLELocalCircumstances le;
    if (!TELocalCircumstances(context, *location, se, le)) return TTEHandOver::thoNothing;
    // The same visibility test the builders make, done here so that their return values can be
    // ignored below.
    if (Lunar(context) ? le.State == 0 : se.EclipseType == 'N') return TTEHandOver::thoNothing;

    if (TEPipeInterface) {
        auto doc = std::make_unique<TWideXmlDom>(TEDocumentRoot);
        std::string name;
        if (Lunar(context)) BuildLunarTEDocument(context, *doc, *location, le, name);
        else BuildSolarTEDocument(context, *doc, *location, se, name);
        if (ConnectTEClient(context)) {
            // One document per message, as the library writes it; one too
            // large for the connection goes through a file as below.
            rtl::TMemoryStream stream;
            doc->SaveToStream(stream);
            // The whole serialized document goes out in one Write; a failed connect or a failed
            // write falls through to saving a file.
            if (context.TEClient->Write(stream.Memory(), static_cast<uint32_t>(stream.Size())))
                return TTEHandOver::thoPipe;
        }
        // The file is saved under the generated name in TemporaryPath before StartSibling decides
        // what happens to it.
        const std::string path = TemporaryPath + name;
        doc->SaveToFile(path);
        if (fileName) *fileName = path;
        // StartSibling's results map to the hand-over: 2 means the sibling runs but its pipe
        // failed, and the user is told; 1 means started, -1 declined, -2 could not start; any
        // other value gives thoNothing although the file was saved.
        switch (StartSibling(path)) {
        case 2:
            Message(context, TECouldNotConnect);
            return TTEHandOver::thoNotConnected;
        case 1: return TTEHandOver::thoStarted;
        case -1: return TTEHandOver::thoDeclined;
        case -2: return TTEHandOver::thoNotStarted;
        default: return TTEHandOver::thoNothing;
        }
    }

    // An older sibling takes files in its drop folder.
    std::string path;
    // path starts empty, so SaveBuilt writes the generated name into TETemporaryPath without a
    // dialog.
    const bool saved = Lunar(context) ? SaveLunarTEDocument(context, TETemporaryPath, path, false, le, *location)
                                      : SaveSolarTEDocument(context, TETemporaryPath, path, false, se, *location);
    if (!saved) return TTEHandOver::thoNothing;
    if (fileName) *fileName = path;
    switch (StartSibling(path)) {
    case 2:
        // For an older sibling that is already running, the file is announced by posting
        // TEDocumentMessage to its window class; a failed post gives thoNotAnnounced.
        return sys::PostWindowClassMessage(TEWindowClass, TEDocumentMessage, 0, 0) ? TTEHandOver::thoWindowMessage
                                                                                 : TTEHandOver::thoNotAnnounced;
    case 1: return TTEHandOver::thoStarted;
    case -1: return TTEHandOver::thoDeclined;
    case -2: return TTEHandOver::thoNotStarted;
    default: return TTEHandOver::thoNothing;
    }
}

} // namespace app
