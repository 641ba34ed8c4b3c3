# Installs the SDK from the build, builds the example module against it in a
# project of its own, and plays it through the native host: the render tool,
# with the module in a data folder's modules folder and developer mode on.
# Then the native host reads the module's panel and lights (its test of the
# example, run on this build of it).
# -DBUILD -DEXAMPLE -DWORK -DRENDER -DHOST_TESTS -DCXX -DFLAGS -DGENERATOR
file(REMOVE_RECURSE ${WORK})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}\n${out}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD} --component kelvane_module --prefix ${WORK}/sdk)
# Only the example's own files: nothing of the tree beside it.
file(COPY ${EXAMPLE}/CMakeLists.txt ${EXAMPLE}/example_module.cpp ${EXAMPLE}/example_module.hpp
  DESTINATION ${WORK}/source)
run(${CMAKE_COMMAND} -S ${WORK}/source -B ${WORK}/build -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${WORK}/sdk -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${FLAGS}"
  -DCMAKE_BUILD_TYPE=RelWithDebInfo)
run(${CMAKE_COMMAND} --build ${WORK}/build)

set(data ${WORK}/data)
file(MAKE_DIRECTORY ${data}/modules/native/Example)
file(COPY ${WORK}/build/example_gain.so DESTINATION ${data}/modules/native/Example)
file(WRITE ${data}/settings.json "{\"unsigned_modules\":true}")
# A key's gate through the example's gain to the output.
file(WRITE ${WORK}/gain.json "{\"name\":\"Gain\",\"modules\":[\
{\"kind\":\"custom/Keyboard\",\"id\":1},{\"kind\":\"native/Example/Gain\",\"id\":2},\
{\"kind\":\"kel/Out\",\"id\":3}],\"cables\":[\
{\"from\":1,\"from_port\":1,\"to\":2,\"to_port\":0},{\"from\":2,\"from_port\":0,\"to\":3,\"to_port\":0}]}")
file(WRITE ${WORK}/notes.txt "0 on 60\n0.5 off 60\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env KELVANE_DATA_DIR=${data}
  ${RENDER} ${WORK}/gain.json -o ${WORK}/gain.wav --script ${WORK}/notes.txt --seconds 0.5
  RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE err)
if(NOT status EQUAL 0 OR err MATCHES "skipped|doesn't")
  message(FATAL_ERROR "the example module didn't play (${status}):\n${err}")
endif()
# Past the WAV header, some sample is not zero.
file(READ ${WORK}/gain.wav samples OFFSET 100 HEX)
if(NOT samples MATCHES "[1-9a-f]")
  message(FATAL_ERROR "the example module played silence")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env KEL_EXAMPLE_MODULE=${WORK}/build/example_gain.so
  ${HOST_TESTS} --gtest_filter=ExampleModule.TheHostShowsItsPanelAndLights
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "\\[  PASSED  \\] 1 test")
  message(FATAL_ERROR "the host doesn't show the example's panel and lights (${status}):\n${out}")
endif()
