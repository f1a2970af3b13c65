# Read by CTest after the discovered tests are defined (see CMakeLists.txt).
set_tests_properties(
  Pendrix.AHundredMegabyteDocumentIsCheckedInBoundedTimeAndMemory
  Pendrix.MemoryStaysWithinFiveTimesTheDocument
  Pendrix.ASchemaTakesTimeAndMemoryInProportionToItsSize
  PROPERTIES RUN_SERIAL TRUE)
