# cmake -DMKFONT=big5vga-mkfont -DFONTS=dir -DLOG=file -P mkfonts.cmake
# Builds the eight font files into FONTS, which is made anew. The tool's
# summary goes to LOG, and to the build's output only when it fails.
file(REMOVE_RECURSE ${FONTS})
file(MAKE_DIRECTORY ${FONTS})
execute_process(COMMAND ${MKFONT} ${FONTS} ERROR_FILE ${LOG} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(READ ${LOG} summary)
  file(REMOVE_RECURSE ${FONTS})
  message(FATAL_ERROR "big5vga-mkfont ${FONTS}: ${status}\n${summary}")
endif()
