# The fuzz targets, one line each, read by fuzz/CMakeLists.txt (libFuzzer executables fuzz_<name>,
# FUZZ=ON with clang) and by tests/fuzz/CMakeLists.txt (replay tests fuzz_replay_<name>):
#   fuzz_target(<name> SOURCE <file in fuzz/targets/> KIND <seed kind> LINKS <libraries>)
# KIND names the seeds and the dictionary that fuzz/make_corpus.py makes for the target:
# config, wexa_args, fenq_args, text, audio or qdet (see fuzz/README.md).
fuzz_target(wexa_read_common_settings SOURCE wexa_read_common_settings.cpp KIND config LINKS wexa_core)
fuzz_target(wexa_read_corrections SOURCE wexa_read_corrections.cpp KIND config LINKS wexa_core)
fuzz_target(wexa_read_sr_corrections SOURCE wexa_read_sr_corrections.cpp KIND config LINKS wexa_core)
fuzz_target(wexa_read_score_map SOURCE wexa_read_score_map.cpp KIND config LINKS wexa_core)
fuzz_target(wexa_cfg_file SOURCE wexa_cfg_file.cpp KIND config LINKS wexa_core)
fuzz_target(wexa_command_line SOURCE wexa_command_line.cpp KIND wexa_args LINKS wexa_core)
fuzz_target(fenq_options SOURCE fenq_options.cpp KIND fenq_args LINKS fenq_core)
fuzz_target(check_args_wexa SOURCE check_args.cpp KIND text LINKS common_tools_wexa)
fuzz_target(check_args_fenq SOURCE check_args.cpp KIND text LINKS common_tools_fenq)
