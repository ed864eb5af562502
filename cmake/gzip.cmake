# cmake -DGZIP=gzip -DINPUT=file -DOUTPUT=file.gz -P gzip.cmake
# Compresses INPUT into OUTPUT at the best ratio, without the name and time
# stamp that would make two builds of the same file differ. OUTPUT appears
# whole or not at all.
execute_process(COMMAND ${GZIP} -9nc INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "gzip ${INPUT}: ${status}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
