# Files compiled on their own, not in a batch with the other files of their
# target: each defines a file-local name (in an anonymous namespace, static,
# or a macro) that another file of its batch defines too, so that together
# they would clash or, worse, overload each other.  Checked by
# scripts/unity-clashes.py, which lists such names for the batches as they are.
set(TEC_UNITY_ALONE
  app/PrnUtils.cpp
  chart/PlotChartRender.cpp
  chart/PlotScaleTicks.cpp
  compute/BesselSECurves.cpp
  compute/DatesAndTimes.cpp
  controls/ExEditKeys.cpp
  controls/ExToolBtn.cpp
  dbgrids/UxAppStorageObjects.cpp
  dbgrids/UxDBUtils.cpp
  dbgrids/ucl/UclStrings.cpp
  dbgrids/ucl/UclUnitVersioning.cpp
  gridio/DBExGridEdit.cpp
  gridio/GridPrintSettings.cpp
  gridio/GridXML.cpp
  gridio/OfficeExcel.cpp
  gridio/OfficeWord.cpp
  gridio/XmlPullReader.cpp
  htmltext/GrdHTMLEText.cpp
  platform/db/DataSetEdit.cpp
  platform/gui/DragDrop.cpp
  platform/gui/Forms.cpp
  platform/gui/PrinterDeviceQt.cpp
  platform/rtl/OleClasses.cpp
  platform/rtl/Resources.cpp
  platform/rtl/TypInfo.cpp
  report/qlrClassPages.cpp
  report/qlrClassShapes.cpp
  report/qlrClassText.cpp
  report/qlrClassTree.cpp
  report/qlrClassViews.cpp
  report/qlrDMPClass.cpp
  report/qlrEngineOutput.cpp
  report/qlrEngineRun.cpp
  report/qlrEngineVertical.cpp
  report/qlrPreviewPagesPrint.cpp
  report/qlrReportOutput.cpp
  reportout/qlrCrossLayout.cpp
  reportout/qlrCrossOutput.cpp
  reportout/qlrPageSettings.cpp
  reportout/qlrPreviewWorkspace.cpp
  reportout/qlrPrintDialog.cpp
  reportout/qlrReportDialogs.cpp
  script/gui/qs_iformsrtti.cpp
  script/gui/qs_igraphicsrtti.cpp
  script/qs_iclassesrtti_xml.cpp
  tools/catalogue/CanonCheck.cpp
)

# Source file properties belong to the folder that made the target, so the
# mark is set in every folder of the build.
function(tec_build_folders out dir)
  set(folders "${dir}")
  get_property(children DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    tec_build_folders(below "${child}")
    list(APPEND folders ${below})
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

tec_build_folders(tec_all_folders "${CMAKE_SOURCE_DIR}")
list(TRANSFORM TEC_UNITY_ALONE PREPEND "${CMAKE_SOURCE_DIR}/")
if(TEC_UNITY_ALONE)
  set_source_files_properties(${TEC_UNITY_ALONE} DIRECTORY ${tec_all_folders}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()
