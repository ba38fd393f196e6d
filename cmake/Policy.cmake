# One build-policy target that every target links: standard, warnings, Qt policy macros, sanitizers.
add_library(questrel_policy INTERFACE)
target_compile_features(questrel_policy INTERFACE cxx_std_20)
target_compile_options(questrel_policy INTERFACE -Wall -Wextra)
if(QUESTREL_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(questrel_policy INTERFACE -Werror)
endif()
target_compile_definitions(questrel_policy INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_DISABLE_DEPRECATED_BEFORE=0x060000
  QUESTREL_VERSION="${PROJECT_VERSION}")
if(QUESTREL_ASSERTIONS)
  target_compile_options(questrel_policy INTERFACE -UNDEBUG)
endif()
if(QUESTREL_SANITIZE)
  # The code under test is instrumented, at -O1 as the sanitizers advise. The tests' own code
  # (targets marked QUESTREL_TEST_CODE) is not: instrumenting it would only make the build slower,
  # and left as it is it compiles exactly as in the plain build, so a compiler cache serves it.
  set(sanitize -fsanitize=address$<COMMA>undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1)
  target_compile_options(questrel_policy INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:QUESTREL_TEST_CODE>>>:${sanitize}>")
  target_link_options(questrel_policy INTERFACE -fsanitize=address,undefined)
endif()
if(QUESTREL_TSAN)
  target_compile_options(questrel_policy INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(questrel_policy INTERFACE -fsanitize=thread)
endif()
if(QUESTREL_FUZZ)
  # Instrument the whole core for coverage; the fuzz targets add the libFuzzer driver.
  target_compile_options(questrel_policy INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(questrel_policy INTERFACE -fsanitize=address,undefined)
endif()
