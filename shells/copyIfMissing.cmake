# cmake -DSOURCE=<file> -DTARGET=<file> -P copyIfMissing.cmake: copies SOURCE to TARGET only when TARGET is missing.
if(NOT EXISTS "${TARGET}")
    get_filename_component(folder "${TARGET}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${SOURCE}" "${TARGET}")
    message(STATUS "Created ${TARGET}")
endif()
