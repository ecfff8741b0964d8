# Fails the build when the installer image reaches the release directory's offset.
file(SIZE "${IMAGE}" size)
if(size GREATER_EQUAL LIMIT)
  file(REMOVE "${IMAGE}")
  message(FATAL_ERROR "installer image is ${size} bytes; it must end before byte ${LIMIT}, "
                      "where the release directory starts")
endif()
math(EXPR spare "${LIMIT} - ${size}")
message(STATUS "installer image: ${size} bytes (${spare} to spare below ${LIMIT})")
