add_library (tamsvik_warnings INTERFACE)
add_library (tamsvik::warnings ALIAS tamsvik_warnings)
target_compile_options (tamsvik_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wno-unused-parameter)
