/*
 * Opens and saves the locations list file. When the file exists but could not be read, Open marks
 * it broken, and from then on Save never overwrites it.
 */
#include "app/LocationsDatabase.h"

#include "app/AppMessages.h"
#include "app/SEPaths.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

namespace app {

TLocationsDatabase::TLocationsDatabase(std::string fileName) : FFileName(std::move(fileName)) {}

bool TLocationsDatabase::Open(TObserverDataList& list)
{
    // An empty file name falls back to LocationsFile.
    if (FFileName.empty()) FFileName = LocationsFile;
    FBroken = false;
    FError.clear();
    try {
        // A missing file is first created from the list as it was passed in, and then read back.
        if (!rtl::FileExists(FFileName)) list.SaveToFile(FFileName);
        list.ReadFromFile(FFileName, "locations database");
        return true;
    } catch (const std::exception& e) {
        std::string reason = e.what();
        list.Clear();
        // The file counts as broken only if it exists; a file that is missing or could not be
        // written leaves Save free to try again.
        FBroken = rtl::FileExists(FFileName);
        FError = "The locations database could not be read:\r\n" + reason +
                 (FBroken ? "\r\nThe program starts with an empty database and leaves the file unchanged; "
                                 "changes to the database are kept only until the program ends." : "");
        ShowNotice(FError);
        return false;
    }
}

bool TLocationsDatabase::Save(const TObserverDataList& list)
{
    // A broken file is never written, so Save returns false.
    if (FBroken) return false;
    if (FFileName.empty()) FFileName = LocationsFile;
    list.SaveToFile(FFileName, "locations database");
    return true;
}

} // namespace app
