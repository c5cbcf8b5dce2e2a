# The levels of the library, lowest first. Each level is an object library
# built from the files listed here (no globs) that links only the levels
# below it; the platform (qorplat, qorcli) is below them all:
#
#   1 lists    model/QLSequence: the lists everything above is made of
#   2 flat     QLData and the flat record encoding, the global block
#   3 graph    QLxNode and the registry of shared sub-plans
#   4 model    operator and operand classes, statistics records
#   5 stream   the snapshot reader and the record readers
#   6 walk     the operator stream walk
#   7 entry    the driver, the entry points, the marshalling helpers and
#              the settings
#
# A file may include files of its own level and of the levels below it
# (platform headers included), never one above: the include_layers test
# checks every file against the lists below, and a library per level linked
# with --no-undefined (qor_<level>_linked) checks that no level calls one
# above it. Where a call must run upward because the interface fixes it, it
# is listed once with qor_upward_include() and its reason.

set(QOR_LEVEL_NAMES lists flat graph model stream walk entry)
set_property(GLOBAL PROPERTY QOR_LEVEL_MAP "")
set_property(GLOBAL PROPERTY QOR_LEVEL_TARGETS "")

# qor_level(<level> <target> FILES <file>... [LINKS <target>...])
# An object library of the given files (sources and headers) at a level.
function(qor_level level target)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "FILES;LINKS")
  list(FIND QOR_LEVEL_NAMES ${level} rank)
  if(rank EQUAL -1)
    message(FATAL_ERROR "qor_level: no level ${level}")
  endif()
  math(EXPR rank "${rank} + 1")
  set(paths "")
  foreach(file ${arg_FILES})
    list(APPEND paths ${CMAKE_SOURCE_DIR}/${file})
    set_property(GLOBAL APPEND PROPERTY QOR_LEVEL_MAP "level ${rank} ${level} ${file}")
  endforeach()
  add_library(${target} OBJECT ${paths})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PUBLIC ${arg_LINKS})
  # The level targets it stands on, itself included, for the linked check.
  get_property(known GLOBAL PROPERTY QOR_LEVEL_TARGETS)
  set(closure ${target})
  foreach(link ${arg_LINKS})
    if(link IN_LIST known)
      get_property(below TARGET ${link} PROPERTY QOR_LEVEL_CLOSURE)
      list(APPEND closure ${below})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(TARGET ${target} PROPERTY QOR_LEVEL_CLOSURE ${closure})
  set_property(GLOBAL APPEND PROPERTY QOR_LEVEL_TARGETS ${target})
endfunction()

# qor_upward_include(<file> <included file> <reason>): the one kind of
# include that runs upward, allowed because the interface fixes it.
function(qor_upward_include file included reason)
  set_property(GLOBAL APPEND PROPERTY QOR_LEVEL_MAP "upward ${file} ${included} ${reason}")
endfunction()

# ---- The levels --------------------------------------------------------------------

qor_level(lists qor_lists
  FILES model/QLSequence.h model/QLSequence.cpp
  LINKS qorplat)

# The marshalling helpers of the entry level stand alone: the flat level
# writes its texts with one of them (see the upward include below).
qor_level(entry qor_marshal
  FILES entry/CVSServer.h entry/CVSServer.cpp
  LINKS qorplat)

qor_level(flat qor_flat
  FILES flat/FlatFields.h flat/QLData.h flat/QLData.cpp flat/GlobalInfo.h flat/GlobalInfo.cpp
  LINKS qor_lists qor_marshal)
qor_upward_include(flat/QLData.cpp entry/CVSServer.h
  "the text form of a flat record is the UCS-2 conversion of the exported marshalling helper jdbcPutStringWithConvertToUCS2, which lives with the entry points")

qor_level(graph qor_graph
  FILES graph/QLxNode.h graph/QLxNode.cpp graph/CSEHandler.cpp
  LINKS qor_flat)

qor_level(model qor_model
  FILES model/PlanOwner.h model/PlanOwner.cpp
        model/OperatorRecords.h model/OperatorRecords.cpp
        model/Operator.h model/Operator.cpp model/Operators.h
        model/ScanOperators.cpp model/JoinOperators.cpp model/OtherOperators.cpp
        model/Operand.h model/Operand.cpp
        model/StatRecords.h model/StatRecords.cpp
        model/StatementObjects.h model/StatementObjects.cpp
  LINKS qor_graph)

qor_level(stream qor_stream
  FILES stream/probes.h stream/jdbcCorvaneAnchor.h
        stream/SnapshotDamage.h stream/SnapshotDamage.cpp
        stream/QLStreamBuf.h stream/QLStreamBuf.cpp
        stream/QLStream.h stream/QLStream.cpp
        stream/SetupRecords.h stream/SetupRecords.cpp
        stream/NameRecords.h stream/NameRecords.cpp
        stream/FramingRecords.h stream/FramingRecords.cpp
        stream/PropertyReaders.h stream/PropertyReaders.cpp
        stream/TableReaders.h stream/TableReaders.cpp
        stream/TrailingTables.h stream/TrailingTables.cpp
        stream/OperatorReaders.h stream/ReaderTrace.h
        stream/ScanReaders.cpp stream/JoinReaders.cpp
        stream/OtherReaders.cpp stream/ReturnReaders.cpp
  LINKS qor_model)

qor_level(walk qor_walk
  FILES graph/Walk.h graph/Walk.cpp
  LINKS qor_stream)

qor_level(entry qor_entry
  FILES entry/QLMessage.h
        entry/ExplainSnapshot.h entry/ExplainSnapshot.cpp
        entry/SnapshotFetch.h entry/SnapshotFetch.cpp
        entry/RequestDamage.h entry/Driver.cpp
        entry/JniSupport.h entry/JniSupport.cpp entry/PlanEntry.cpp entry/SettingsEntry.cpp
        settings/jdbcAEProfile.h settings/jdbcAEProfile.cpp settings/Settings.cpp
  LINKS qor_walk qor_marshal qorcli)
if(JNI_FOUND)
  target_include_directories(qor_entry PUBLIC ${JNI_INCLUDE_DIRS})
  target_compile_definitions(qor_entry PUBLIC QOR_HAVE_JNI=1)
endif()

# ---- The map the include_layers test reads -------------------------------------------

get_property(qor_level_map GLOBAL PROPERTY QOR_LEVEL_MAP)
string(REPLACE ";" "\n" qor_level_map "${qor_level_map}")
file(WRITE ${CMAKE_BINARY_DIR}/levels.txt "${qor_level_map}\n")

# ---- Each level linked alone ------------------------------------------------------------
# A shared library of one level and the levels it links, with no undefined
# symbol allowed: a level that calls into one above it does not link.
get_property(qor_level_targets GLOBAL PROPERTY QOR_LEVEL_TARGETS)
foreach(target ${qor_level_targets})
  get_property(closure TARGET ${target} PROPERTY QOR_LEVEL_CLOSURE)
  add_library(${target}_linked SHARED)
  target_link_libraries(${target}_linked PRIVATE ${closure})
  target_link_options(${target}_linked PRIVATE -Wl,--no-undefined)
endforeach()
