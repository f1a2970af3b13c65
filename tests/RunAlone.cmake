# Read by CTest after the discovered tests are defined (see CMakeLists.txt).
set_tests_properties(
  Pendrix.AHundredMegabyteDocumentIsCheckedInBoundedTimeAndMemory
  Pendrix.MemoryStaysWithinFiveTimesTheDocument
  Pendrix.HashesKeptForGoodStayWithinTheirShareOfTheDocument
  Pendrix.ASchemaTakesTimeAndMemoryInProportionToItsSize
  Pendrix.ALongBaseIdIsKeptOnce
  Pendrix.ObjectsOfManyMembersStayWithinFiveTimesTheDocument
  Pendrix.AWindows1250LineTooLargeInUtf8IsRefusedBeforeItGrows
  PROPERTIES RUN_SERIAL TRUE)
