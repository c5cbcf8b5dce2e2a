# Installs the build into a fresh PREFIX, checks the installed tree, then
# compiles the Java example of the README against the installed jar and
# runs it as the README shows, comparing its output with the README's.
#   cmake -DBUILD_DIR= -DSOURCE_DIR= -DPREFIX= -DJAVAC= -DJAVA= -DJAR= -DLIBDIR= -DDATADIR=
#         -P readme_example.cmake
function(run output)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${PREFIX})
run(ignored ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
set(lib ${PREFIX}/${LIBDIR})
set(share ${PREFIX}/${DATADIR}/java)

# Libraries with their version links, finding each other through $ORIGIN.
foreach(name qorexplain qorplat qorcli qorplansource)
  set(file ${lib}/lib${name}.so.1.0.0)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "lib${name}.so.1.0.0 is not installed")
  endif()
  foreach(link lib${name}.so.1 lib${name}.so)
    if(NOT IS_SYMLINK ${lib}/${link})
      message(FATAL_ERROR "${link} is not a version link")
    endif()
  endforeach()
  file(READ_SYMLINK ${lib}/lib${name}.so.1 target)
  if(NOT target STREQUAL "lib${name}.so.1.0.0")
    message(FATAL_ERROR "lib${name}.so.1 points to ${target}")
  endif()
  run(dynamic readelf -d ${file})
  string(REGEX MATCHALL "\\((RPATH|RUNPATH)\\)[^\n]*" paths "${dynamic}")
  if(NOT paths MATCHES "^\\(RUNPATH\\) +Library runpath: \\[\\$ORIGIN\\]$")
    message(FATAL_ERROR "lib${name} has the search paths: ${paths}")
  endif()
  if(dynamic MATCHES "${BUILD_DIR}")
    message(FATAL_ERROR "lib${name}'s dynamic section names the build tree")
  endif()
endforeach()

# The jars: classes, sources and javadoc.
run(classes ${JAR} tf ${share}/qorexplain.jar)
run(sources ${JAR} tf ${share}/qorexplain-sources.jar)
run(docs ${JAR} tf ${share}/qorexplain-javadoc.jar)
if(NOT classes MATCHES "com/oxt/qor/tools/ql/plan/Plan.class"
   OR NOT sources MATCHES "com/oxt/qor/tools/ql/PlanSource.java"
   OR NOT sources MATCHES "com/oxt/qor/tools/ql/InstallLayout.java"
   OR NOT docs MATCHES "index.html" OR NOT docs MATCHES "com/oxt/qor/tools/ql/plan/Plan.html")
  message(FATAL_ERROR "a jar lacks its contents")
endif()

# The example, the command that runs it and its output, as the README gives them.
file(READ ${SOURCE_DIR}/README.md readme)
if(NOT readme MATCHES "<!-- example: ShowPlan.java -->\n```java\n([^`]*)```")
  message(FATAL_ERROR "no example in the README")
endif()
set(example "${CMAKE_MATCH_1}")
if(NOT readme MATCHES "<!-- example output -->\n```\n([^`]*)```")
  message(FATAL_ERROR "no example output in the README")
endif()
set(expected "${CMAKE_MATCH_1}")
if(NOT readme MATCHES "\njava -cp [^\n]* ShowPlan ([^\n]*)\n")
  message(FATAL_ERROR "no command that runs the example in the README")
endif()
set(snapshot "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "\n" lines "${example}")
list(LENGTH lines count)
if(count GREATER 22)
  message(FATAL_ERROR "the example has ${count} lines")
endif()

set(work ${PREFIX}/example)
file(MAKE_DIRECTORY ${work})
file(WRITE ${work}/ShowPlan.java "${example}")
run(ignored ${JAVAC} -Xlint:all -Werror -cp ${share}/qorexplain.jar -d ${work} ${work}/ShowPlan.java)

# Without the development links (a runtime installation), with -Xcheck:jni,
# from the source directory as the README runs it.
file(GLOB devLinks ${lib}/lib*.so)
file(REMOVE ${devLinks})
execute_process(COMMAND ${JAVA} -Xcheck:jni -cp ${share}/qorexplain.jar:${work} ShowPlan ${snapshot}
                WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL expected)
  message(FATAL_ERROR "the example (rc ${rc}) printed\n${out}\ninstead of\n${expected}\n${err}")
endif()

# The library the system property names is the one loaded; a wrong name says so.
execute_process(COMMAND ${JAVA} -Dqorexplain.library=${lib}/libqorexplain.so.1
                        -cp ${share}/qorexplain.jar:${work} ShowPlan ${snapshot}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "with qorexplain.library the example printed\n${out}")
endif()
execute_process(COMMAND ${JAVA} -Dqorexplain.library=${work}/none.so
                        -cp ${share}/qorexplain.jar:${work} ShowPlan ${snapshot}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc ERROR_VARIABLE err
                OUTPUT_QUIET)
if(rc EQUAL 0 OR NOT err MATCHES "UnsatisfiedLinkError[^\n]*none.so")
  message(FATAL_ERROR "a missing qorexplain.library gave (rc ${rc}):\n${err}")
endif()

# A damaged snapshot: the reason, not a crash.
file(WRITE ${work}/damaged.snap "not a snapshot")
run(out ${JAVA} -Xcheck:jni -cp ${share}/qorexplain.jar:${work} ShowPlan ${work}/damaged.snap)
if(NOT out STREQUAL "no plan: the snapshot is damaged at byte 10: the snapshot ends inside its explain header (reading sqlnx_explain_header_rec 0x00) (rc -1)\n")
  message(FATAL_ERROR "a damaged snapshot gave: ${out}")
endif()

# The installed tool finds its libraries too.
run(tree ${PREFIX}/bin/qorexplain show ${SOURCE_DIR}/${snapshot})
if(NOT tree MATCHES "^plan +[^\n]*shared-temp.snap\n.*\n\n1 RETURN  \\(rows ")
  message(FATAL_ERROR "the installed tool printed: ${tree}")
endif()
file(REMOVE_RECURSE ${PREFIX})
message(STATUS "the README example runs against an installed tree")
