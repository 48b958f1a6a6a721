// Each test starts the program anew in this process: what a test or a
// program start it made left behind in the process is taken back when that
// test ends, as a new process would start without it.
//  - A Terminate that an earlier test's main window left behind (closed
//    outside a running loop): every later modal dialog would end at once
//    with Cancel.
//  - The notice, paths-question and sibling-launch handlers, which a
//    program start points at message boxes and a test at its own locals:
//    a later test's notice would open a dialog it does not expect, or
//    write into a test's freed vector.
//  - The string grids' data-exchange hooks a program start installs: a
//    later test's grid would copy, paste and print through them or not
//    depending on the tests run before it.
//  - The program's folders and files, the sibling's, and the delta-T table
//    and its choice, which a test points at its own scratch folder: a later
//    test would read or write there.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AppMessages.h"
#include "app/SEPaths.h"
#include "compute/AstroBase.h"
#include "grid/ExGridTypes.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Forms.h"

namespace {

// The process-wide paths and delta-T settings, as a test found them.
struct TProcessSettings {
    std::string ProgramPath = app::ProgramPath, DeltaTPath = app::DeltaTPath, TemplatesPath = app::TemplatesPath,
                DatabaseFile = app::DatabaseFile, UserDocumentsPath = app::UserDocumentsPath,
                UserAppDataPath = app::UserAppDataPath, TemporaryPath = app::TemporaryPath,
                ConfigFile = app::ConfigFile, LocationsFile = app::LocationsFile, DocumentsPath = app::DocumentsPath,
                ExportPath = app::ExportPath, MapsPath = app::MapsPath, TEPath = app::TEPath,
                TETemporaryPath = app::TETemporaryPath, TEDocumentsPath = app::TEDocumentsPath;
    bool TEFound = app::TEFound, TEPipeInterface = app::TEPipeInterface;
    bool UseInternalDeltaTTable = compute::UseInternalDeltaTTable;
    std::unique_ptr<compute::TDeltaTTable> DeltaTTable = std::make_unique<compute::TDeltaTTable>(compute::DeltaTTable);

    void Restore() const
    {
        app::ProgramPath = ProgramPath, app::DeltaTPath = DeltaTPath, app::TemplatesPath = TemplatesPath;
        app::DatabaseFile = DatabaseFile, app::UserDocumentsPath = UserDocumentsPath;
        app::UserAppDataPath = UserAppDataPath, app::TemporaryPath = TemporaryPath;
        app::ConfigFile = ConfigFile, app::LocationsFile = LocationsFile, app::DocumentsPath = DocumentsPath;
        app::ExportPath = ExportPath, app::MapsPath = MapsPath, app::TEPath = TEPath;
        app::TETemporaryPath = TETemporaryPath, app::TEDocumentsPath = TEDocumentsPath;
        app::TEFound = TEFound, app::TEPipeInterface = TEPipeInterface;
        compute::UseInternalDeltaTTable = UseInternalDeltaTTable;
        compute::DeltaTTable = *DeltaTTable;
    }
};

class TProgramPerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { FFound = std::make_unique<TProcessSettings>(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (gui::Application && gui::Application->Terminated()) gui::Application->CancelTerminate();
        app::ResetNoticeHandler();
        app::ResetPathsHandlers();
        grid::SetGridIOHooks(nullptr);
        if (FFound) FFound->Restore();
        FFound.reset();
    }

private:
    std::unique_ptr<TProcessSettings> FFound;
};

const bool programPerTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TProgramPerTest);
    return true;
}();

// A test that leaves what a program start leaves ends; what it left is gone
// (ctest runs each test in its own process, so the test drives a listener
// of its own through one start and end).
TEST(ProgramPerTest, WhatAProgramStartLeftIsGoneWhenTheTestEnds)
{
    TProgramPerTest listener;
    const auto& info = *::testing::UnitTest::GetInstance()->current_test_info();
    listener.OnTestStart(info);

    bool leftNoticeSeen = false;
    const std::string mapsPathFound = app::MapsPath;
    const bool internalTableFound = compute::UseInternalDeltaTTable;
    gridio::InstallGridIOHooks();
    app::AppNotice = [&](const std::string&) { leftNoticeSeen = true; };
    app::PathsQuestion = [](const std::string&, const std::string&) { return true; };
    app::MapsPath = "/a/test's/scratch/Maps/";
    compute::UseInternalDeltaTTable = !internalTableFound;
    compute::DeltaTTable.FileName = "a test's table";
    ASSERT_NE(grid::GridIOHooks(), nullptr);

    listener.OnTestEnd(info);
    EXPECT_EQ(grid::GridIOHooks(), nullptr);
    app::ShowNotice("a notice");
    EXPECT_FALSE(leftNoticeSeen);
    EXPECT_FALSE(app::PathsQuestion("start it?", "title"));
    EXPECT_EQ(app::MapsPath, mapsPathFound);
    EXPECT_EQ(compute::UseInternalDeltaTTable, internalTableFound);
    EXPECT_NE(compute::DeltaTTable.FileName, "a test's table");
}

} // namespace
