# cmake -DSCDOC=scdoc -DGZIP=gzip -DSOURCE=x.1.scd -DPAGE=build/x.1 -P page.cmake
# Writes the roff page PAGE from the scdoc source SOURCE, and PAGE.gz.
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${PAGE}.tmp RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${PAGE}.tmp)
  message(FATAL_ERROR "scdoc ${SOURCE}: ${status}")
endif()
file(RENAME ${PAGE}.tmp ${PAGE})
set(INPUT ${PAGE})
set(OUTPUT ${PAGE}.gz)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/gzip.cmake)
