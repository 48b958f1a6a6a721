# Files compiled on their own, not in a batch with the other files of their
# target: each defines a file-local name (in an anonymous namespace, static,
# or a macro) that another file of its batch defines too, so that together
# they would clash or, worse, overload each other.  (Test, benchmark and fuzz
# files batch over their whole folder instead: each keeps its file-local
# names in a namespace named after the file.)
# Checked by scripts/unity-clashes.py, which lists such names for the batches
# as they are; an ambiguity is a compile error of the batch.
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
