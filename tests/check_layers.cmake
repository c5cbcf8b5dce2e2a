# Checks the includes of the library against its levels (cmake/Levels.cmake):
# every file of the library's folders is in exactly one level, and every
# file it includes with #include "..." is of its own level or a lower one,
# or of the platform (below all levels). The one include that runs upward
# because the interface fixes it is listed with its reason.
#
#   cmake -DLEVELS=<build>/levels.txt -DSOURCE_DIR=<source> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
set(folders entry flat graph model settings stream)

file(STRINGS ${LEVELS} lines)
set(files "")
set(upward "")
foreach(line ${lines})
  if(line MATCHES "^level ([0-9]+) ([a-z]+) (.+)$")
    set(file ${CMAKE_MATCH_3})
    if(DEFINED rank_${file})
      list(APPEND problems "${file} is listed in two levels")
    endif()
    set(rank_${file} ${CMAKE_MATCH_1})
    set(level_${file} ${CMAKE_MATCH_2})
    list(APPEND files ${file})
  elseif(line MATCHES "^upward ([^ ]+) ([^ ]+) (.+)$")
    list(APPEND upward "${CMAKE_MATCH_1}+${CMAKE_MATCH_2}")
    set(upward_used_${CMAKE_MATCH_1}+${CMAKE_MATCH_2} FALSE)
  endif()
endforeach()

# Every source and header of the library's folders is in a level.
foreach(folder ${folders})
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h
       ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${found})
    if(NOT DEFINED rank_${file})
      list(APPEND problems "${file} is in no level: list it in cmake/Levels.cmake")
    endif()
  endforeach()
endforeach()

foreach(file ${files})
  if(NOT EXISTS ${SOURCE_DIR}/${file})
    list(APPEND problems "${file} is listed in a level but does not exist")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(include ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${include}")
    if(included MATCHES "^platform/")
      continue()  # below every level
    endif()
    if(NOT DEFINED rank_${included})
      list(APPEND problems "${file} includes ${included}, which is in no level")
      continue()
    endif()
    if(rank_${included} GREATER rank_${file})
      if("${file}+${included}" IN_LIST upward)
        set(upward_used_${file}+${included} TRUE)
      else()
        list(APPEND problems
             "${file} (level ${rank_${file}}, ${level_${file}}) includes ${included} (level ${rank_${included}}, ${level_${included}}): an include that runs upward")
      endif()
    endif()
  endforeach()
endforeach()

# An upward include that is listed must still be there.
foreach(pair ${upward})
  if(NOT upward_used_${pair})
    string(REPLACE "+" " including " shown "${pair}")
    list(APPEND problems "the upward include of ${shown} is listed but no longer made: drop it")
  endif()
endforeach()

if(problems)
  string(REPLACE ";" "\n  " text "${problems}")
  message(FATAL_ERROR "the library's layers are broken:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "layers hold: ${count} files, every include at its level or below")
