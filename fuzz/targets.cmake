# The fuzz targets, one line each, read by fuzz/CMakeLists.txt (libFuzzer executables fuzz_<name>,
# FUZZ=ON with clang) and by tests/fuzz/CMakeLists.txt (replay tests fuzz_replay_<name>):
#   fuzz_target(<name> SOURCE <file in fuzz/targets/> KIND <seed kind> LINKS <libraries>
#               [RSS_MB <MiB>] [MALLOC_MB <MiB>])
# KIND names the seeds and the dictionary that fuzz/make_corpus.py makes for the target:
# config, wexa_args, fenq_args, text, audio or qdet (see fuzz/README.md). RSS_MB and MALLOC_MB
# replace run.sh's limits of the whole process and of one allocation for this target.
# The audio readers: a header may claim up to 2^25 Hz, and the half second of zeros after the
# samples is then 2^24 floats, in an array of 2^25 (128 MiB; the 32-bit view the same, the 16- and
# 8-bit views half and a quarter of it): one allocation of up to 128 MiB and a small multiple of
# the input is right, anything larger is a finding.
fuzz_target(wexa_read_common_settings SOURCE wexa_read_common_settings.cpp KIND config LINKS wexa_core)
fuzz_target(wexa_read_corrections SOURCE wexa_read_corrections.cpp KIND config LINKS wexa_core)
fuzz_target(wexa_read_sr_corrections SOURCE wexa_read_sr_corrections.cpp KIND config LINKS wexa_core)
fuzz_target(wexa_read_score_map SOURCE wexa_read_score_map.cpp KIND config LINKS wexa_core)
fuzz_target(wexa_cfg_file SOURCE wexa_cfg_file.cpp KIND config LINKS wexa_core)
fuzz_target(wexa_command_line SOURCE wexa_command_line.cpp KIND wexa_args LINKS wexa_core)
fuzz_target(fenq_options SOURCE fenq_options.cpp KIND fenq_args LINKS fenq_core)
fuzz_target(check_args_wexa SOURCE check_args.cpp KIND text LINKS common_tools_wexa)
fuzz_target(check_args_fenq SOURCE check_args.cpp KIND text LINKS common_tools_fenq)
fuzz_target(sample_store_wexa SOURCE sample_store.cpp KIND audio LINKS common_wexa RSS_MB 1536 MALLOC_MB 160)
fuzz_target(sample_store_fenq SOURCE sample_store.cpp KIND audio LINKS common_fenq RSS_MB 1536 MALLOC_MB 160)
fuzz_target(raw_stream SOURCE raw_stream.cpp KIND audio LINKS common_wexa RSS_MB 1536 MALLOC_MB 160)
fuzz_target(wexa_detector_list SOURCE wexa_detector_list.cpp KIND config LINKS wexa_core)
fuzz_target(qdet_parameters SOURCE qdet_parameters.cpp KIND qdet LINKS detectors)
