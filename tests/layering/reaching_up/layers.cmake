list(APPEND allowed_src_low src/low)
list(APPEND allowed_src_high src/high;src/low)
set(folders src/low;src/high)
