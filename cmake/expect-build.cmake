# cmake -DBUILD_DIR=dir -DTARGET=name -DEXPECT=success|failure [-DMESSAGE=regex] -P expect-build.cmake
# Builds one target of the build tree and checks that it builds, or that it
# fails with an output that matches MESSAGE.
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(EXPECT STREQUAL "success")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} should build:\n${output}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} should not build, yet it did")
elseif(NOT output MATCHES "${MESSAGE}")
  message(FATAL_ERROR "${TARGET} failed for another reason than the expected one:\n${output}")
endif()
