# One library per subsystem folder: "<name>" holds the logic (Qt Core, and Qt
# Gui only for a subsystem that DRAWS), "<name>_gui" the widgets in the
# folder's "gui/" subfolder.
# Sources are picked up by glob, so a new file needs no edit here.
function(orm_subsystem name)
  cmake_parse_arguments(ARG "DRAWS" "" "DEPS;GUI_DEPS;SUBDIRS" ${ARGN})
  # Logic sources may also sit in the SUBDIRS named (device_model/records).
  set(_patterns)
  foreach(_dir "." ${ARG_SUBDIRS})
    list(APPEND _patterns ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*.qrc)
  endforeach()
  file(GLOB _src CONFIGURE_DEPENDS ${_patterns})
  file(GLOB _gui CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.qrc)
  add_library(${name} ${ORM_LIBRARY_KIND} ${_src} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/Src)
  target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_DEPS})
  if(ARG_DRAWS)
    target_link_libraries(${name} PUBLIC Qt6::Gui)
  endif()
  add_library(${name}_gui ${ORM_LIBRARY_KIND} ${_gui} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(${name}_gui PUBLIC ${name} Qt6::Widgets ${ARG_GUI_DEPS})
  # A library's files are compiled a few at a time as one unit, so the
  # headers they share are parsed once for the few. Each file therefore
  # gives the helpers of its anonymous namespace names of its own.
  if(ORM_UNITY_BUILD)
    set_target_properties(${name} ${name}_gui PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()
