"""One reading of a file through ParaView, timed on every rank (run by
bench/paraview_read.sh):

    mpirun -np N pvbatch --symmetric bench/paraview_read.py PLUGIN FILE [OUT_FOLDER]

FILE is a model file, read by the Quenmark reader (the plugin PLUGIN), or a
file that ParaView reads itself (.vtu, .pvtu). The ranks start together
(a barrier); each reads its piece asking for one layer of ghost cells, as a
surface filter downstream does (ParaView's XML readers give the pieces the
file holds, without ghosts), and prints one line: the time of the reader's
information pass (the model's array list) and of its data pass, the cells
(own: not ghosts) and points it holds, the peak resident memory of the
process before and after reading, and the bytes the process read while it
read (rchar of /proc/self/io, which counts read and pread); into
OUT_FOLDER/rank<r>.txt where given (the lines of several processes on one
standard output may run into each other), else on standard output.
"""

import os
import resource
import sys
import time

from paraview import servermanager, simple
from vtkmodules.util.numpy_support import vtk_to_numpy

plugin, path = sys.argv[1:3]
out_folder = sys.argv[3] if len(sys.argv) > 3 else None
simple.LoadPlugin(plugin, remote=False, ns=globals())
module = servermanager.vtkProcessModule.GetProcessModule()
rank = module.GetPartitionId()
ranks = module.GetNumberOfLocalPartitions()
controller = module.GetGlobalController()


def peak_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


def bytes_read():
    with open('/proc/self/io') as io:
        for line in io:
            if line.startswith('rchar:'):
                return int(line.split()[1])
    return 0


before = peak_mb()
controller.Barrier()
read_before = bytes_read()
start = time.perf_counter()
reader = simple.OpenDataFile(path)  # asks for the information
informed = time.perf_counter()
algorithm = reader.GetClientSideObject()
algorithm.UpdatePiece(rank, ranks, 1)
done = time.perf_counter()
read_mb = (bytes_read() - read_before) / 1e6
data = algorithm.GetOutputDataObject(0)
cells = data.GetNumberOfCells() if data is not None else 0
points = data.GetNumberOfPoints() if data is not None else 0
own = cells
ghosts = data.GetCellData().GetArray('vtkGhostType') if data is not None else None
if ghosts is not None:
    own = int((vtk_to_numpy(ghosts) == 0).sum())
line = ('rank %d of %d: information %.2f s, data %.2f s, read %.2f s; %d cells (%d own), '
        '%d points; peak %.0f MB (%.0f MB before reading); read %.0f MB'
        % (rank, ranks, informed - start, done - informed, done - start, cells, own, points,
           peak_mb(), before, read_mb))
if out_folder:
    with open(os.path.join(out_folder, 'rank%d.txt' % rank), 'w') as out:
        out.write(line + '\n')
else:
    print(line, flush=True)
