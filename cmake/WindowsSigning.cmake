# Code signing of the Windows build. When the environment names a certificate at
# configure time (QUORVEL_SIGN_PKCS12, or QUORVEL_SIGN_CERT and QUORVEL_SIGN_KEY;
# see scripts/sign-windows.sh), QUORVEL_SIGNING_ENVIRONMENT holds those
# variables for the signing commands and QUORVEL_SIGNED is ON.
#
#   quorvel_sign_after_link(TARGET)   signs the program each time it is linked
set(QUORVEL_SIGNING_ENVIRONMENT "")
foreach(variable QUORVEL_SIGN_PKCS12 QUORVEL_SIGN_CERT QUORVEL_SIGN_KEY
                 QUORVEL_SIGN_PASSWORD_FILE QUORVEL_SIGN_TIMESTAMP_URL)
  if(NOT "$ENV{${variable}}" STREQUAL "")
    list(APPEND QUORVEL_SIGNING_ENVIRONMENT "${variable}=$ENV{${variable}}")
  endif()
endforeach()
if(QUORVEL_SIGNING_ENVIRONMENT)
  set(QUORVEL_SIGNED ON)
else()
  set(QUORVEL_SIGNED OFF)
endif()

function(quorvel_sign_after_link target)
  if(QUORVEL_SIGNED)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E env ${QUORVEL_SIGNING_ENVIRONMENT}
              ${PROJECT_SOURCE_DIR}/scripts/sign-windows.sh $<TARGET_FILE:${target}>
      COMMENT "Signing $<TARGET_FILE_NAME:${target}>"
      VERBATIM)
  endif()
endfunction()
