#!/usr/bin/python3
"""Converts the TFLite networks the trackers use into ONNX files that OpenCV 4.6 reads.

Usage: convert_tflite.py INPUT.tflite OUTPUT.onnx
       convert_tflite.py --plain INPUT.tflite OUTPUT.onnx   (one ONNX node per operator)
       convert_tflite.py --list INPUT.tflite      (prints tensors and operators)

Run with Debian's /usr/bin/python3 (python3-onnx, python3-numpy). The TFLite flatbuffer is
read by hand with struct; only what the face, segmentation and hand networks use is
supported:
  DEQUANTIZE (fp16 weights, folded into constants), CONV_2D, DEPTHWISE_CONV_2D,
  MAX_POOL_2D, AVERAGE_POOL_2D, ADD, MUL, PRELU, RELU, RELU6, LOGISTIC, HARD_SWISH, PAD,
  RESIZE_BILINEAR, CONCATENATION, RESHAPE, MEAN, FULLY_CONNECTED and the custom
  transposed convolution with bias (Convolution2DTransposeBias).
Layout: inside the graph every 4-D tensor is NCHW; the graph inputs and 4-D outputs stay
NHWC (a Transpose at each edge), so callers feed and read the same layout as with TFLite.
Tensor names are kept. TFLite SAME padding becomes explicit pads (the shapes are static).
OpenCV 4.6 takes Clip only with min and max as attributes, so RELU6 is written that way
and the ONNX checker (which rejects that form) is not run.
Speed: OpenCV 4.6 has a fast path only for 3 x 3 depthwise convolutions and runs larger
ones about ten times slower, so a larger depthwise kernel (stride 1 or 2, no dilation)
becomes the node DEPTHWISE_LAYER, a layer of the program's own that it registers with
OpenCV (src/tracking/DepthwiseConvLayer.cpp): these files are read by the program, not
by OpenCV alone. --plain keeps OpenCV's own Conv node, for comparisons.
Further rewrites, found with OpenCV's per-layer timings, each with the same result up to
float rounding (measured on every network the trackers use): pads that differ at the two ends
(which OpenCV runs as a separate copy of the input) become symmetric or auto_pad, and a
bilinear upsampling read by a 1 x 1 convolution moves behind it.
"""
import os
import struct
import sys

import numpy as np
import onnx
from onnx import helper, numpy_helper, TensorProto

# ---------------------------------------------------------------------------------------
# Flatbuffer access (tables, vectors, strings) over the raw bytes.


class Table:
    def __init__(self, buf, pos):
        self.buf = buf
        self.pos = pos
        vt = pos - struct.unpack_from("<i", buf, pos)[0]
        self.vt = vt
        self.vt_size = struct.unpack_from("<H", buf, vt)[0]

    def _field(self, index):
        o = 4 + 2 * index
        if o >= self.vt_size:
            return 0
        return struct.unpack_from("<H", self.buf, self.vt + o)[0]

    def scalar(self, index, fmt, default=0):
        off = self._field(index)
        if off == 0:
            return default
        return struct.unpack_from("<" + fmt, self.buf, self.pos + off)[0]

    def _indirect(self, index):
        off = self._field(index)
        if off == 0:
            return None
        p = self.pos + off
        return p + struct.unpack_from("<I", self.buf, p)[0]

    def table(self, index):
        p = self._indirect(index)
        return None if p is None else Table(self.buf, p)

    def string(self, index):
        p = self._indirect(index)
        if p is None:
            return ""
        n = struct.unpack_from("<I", self.buf, p)[0]
        return self.buf[p + 4:p + 4 + n].decode("utf-8", "replace")

    def vector_raw(self, index):
        """(start of the elements, element count) or (None, 0)."""
        p = self._indirect(index)
        if p is None:
            return None, 0
        return p + 4, struct.unpack_from("<I", self.buf, p)[0]

    def vector_scalars(self, index, fmt):
        start, n = self.vector_raw(index)
        if start is None:
            return []
        return list(struct.unpack_from("<%d%s" % (n, fmt), self.buf, start)) if n else []

    def vector_tables(self, index):
        start, n = self.vector_raw(index)
        out = []
        for i in range(n):
            p = start + 4 * i
            out.append(Table(self.buf, p + struct.unpack_from("<I", self.buf, p)[0]))
        return out

    def vector_bytes(self, index):
        start, n = self.vector_raw(index)
        if start is None:
            return b""
        return self.buf[start:start + n]


BUILTIN = {
    0: "ADD", 1: "AVERAGE_POOL_2D", 2: "CONCATENATION", 3: "CONV_2D", 4: "DEPTHWISE_CONV_2D",
    6: "DEQUANTIZE", 9: "FULLY_CONNECTED", 14: "LOGISTIC", 17: "MAX_POOL_2D", 18: "MUL",
    19: "RELU", 21: "RELU6", 22: "RESHAPE", 23: "RESIZE_BILINEAR", 32: "CUSTOM", 34: "PAD",
    40: "MEAN", 54: "PRELU", 117: "HARD_SWISH",
}
NUMPY_TYPE = {0: np.float32, 1: np.float16, 2: np.int32, 3: np.uint8, 4: np.int64, 9: np.int8}


class Model:
    def __init__(self, path):
        with open(path, "rb") as f:
            buf = f.read()
        if len(buf) < 8 or buf[4:8] != b"TFL3":
            raise ValueError("not a TFLite flatbuffer (no TFL3 mark)")
        root = Table(buf, struct.unpack_from("<I", buf, 0)[0])
        self.opcodes = []
        for oc in root.vector_tables(1):
            code = max(oc.scalar(0, "b", 0), oc.scalar(3, "i", 0))
            self.opcodes.append((BUILTIN.get(code, "BUILTIN_%d" % code), oc.string(1)))
        subgraphs = root.vector_tables(2)
        if len(subgraphs) != 1:
            raise ValueError("%d subgraphs, one expected" % len(subgraphs))
        self.buffers = root.vector_tables(4)
        g = subgraphs[0]
        self.tensors = []
        for t in g.vector_tables(0):
            self.tensors.append(dict(shape=t.vector_scalars(0, "i"), type=t.scalar(1, "b", 0),
                                     buffer=t.scalar(2, "I", 0), name=t.string(3)))
        self.inputs = g.vector_scalars(1, "i")
        self.outputs = g.vector_scalars(2, "i")
        self.operators = []
        for op in g.vector_tables(3):
            kind, custom = self.opcodes[op.scalar(0, "I", 0)]
            self.operators.append(dict(kind=kind, custom=custom,
                                       inputs=op.vector_scalars(1, "i"),
                                       outputs=op.vector_scalars(2, "i"),
                                       options=op.table(4),
                                       custom_options=op.vector_bytes(5)))

    def constant(self, index):
        """The tensor's data as a numpy array, or None when it has no buffer data."""
        t = self.tensors[index]
        if t["buffer"] == 0 or t["buffer"] >= len(self.buffers):
            return None
        data = self.buffers[t["buffer"]].vector_bytes(0)
        if not data:
            return None
        arr = np.frombuffer(data, dtype=NUMPY_TYPE[t["type"]]).copy()
        return arr.reshape(t["shape"]) if t["shape"] else arr


# ---------------------------------------------------------------------------------------
# Conversion


ACT_NONE, ACT_RELU, ACT_RELU_N1_TO_1, ACT_RELU6 = 0, 1, 2, 3
NHWC_TO_NCHW_AXIS = {0: 0, 1: 2, 2: 3, 3: 1}
# The node for a depthwise convolution larger than 3 x 3 (see Speed above).
DEPTHWISE_LAYER = "OrvixDepthwiseConv"


def same_pads(in_size, kernel, stride, dilation=1):
    out = (in_size + stride - 1) // stride
    eff = (kernel - 1) * dilation + 1
    total = max((out - 1) * stride + eff - in_size, 0)
    return total // 2, total - total // 2


class Converter:
    def __init__(self, model, optimise=True):
        self.m = model
        self.nodes = []
        self.inits = []
        self.names = {}      # tensor index -> ONNX value name (NCHW for 4-D)
        self.consts = {}     # tensor index -> numpy (for folded constants)
        self.counter = 0
        self.optimise = optimise
        self.deferred_resizes = {}  # tensor index -> RESIZE_BILINEAR moved behind its 1 x 1 convolution

    def fresh(self, base):
        self.counter += 1
        return "%s__%d" % (base, self.counter)

    def add_const(self, base, array):
        name = self.fresh(base)
        self.inits.append(numpy_helper.from_array(np.ascontiguousarray(array), name))
        return name

    def shape(self, index):
        return self.m.tensors[index]["shape"]

    def const_of(self, index):
        if index in self.consts:
            return self.consts[index]
        c = self.m.constant(index)
        if c is not None and c.dtype == np.float16:
            c = c.astype(np.float32)
        return c

    def value(self, index):
        """ONNX name of a tensor; constants are materialised (4-D ones as NCHW)."""
        if index in self.names:
            return self.names[index]
        c = self.const_of(index)
        if c is None:
            raise ValueError("tensor %s has no producer" % self.m.tensors[index]["name"])
        if c.ndim == 4:
            c = c.transpose(0, 3, 1, 2)
        name = self.add_const(self.m.tensors[index]["name"] or "const", c.astype(np.float32)
                              if c.dtype.kind == "f" else c)
        self.names[index] = name
        return name

    def activation(self, out_name, act, final):
        if act == ACT_NONE:
            return out_name
        mid = self.fresh(final)
        if act == ACT_RELU:
            self.nodes.append(helper.make_node("Relu", [out_name], [mid]))
        elif act == ACT_RELU6:
            self.nodes.append(helper.make_node("Clip", [out_name], [mid], min=0.0, max=6.0))
        elif act == ACT_RELU_N1_TO_1:
            self.nodes.append(helper.make_node("Clip", [out_name], [mid], min=-1.0, max=1.0))
        else:
            raise ValueError("fused activation %d not supported" % act)
        return mid

    def emit(self, op_type, inputs, out_index, act=ACT_NONE, **attrs):
        name = self.m.tensors[out_index]["name"]
        # Graph outputs get their final name from the edge node added in run().
        if out_index in self.m.outputs:
            name = self.fresh(name)
        raw = self.fresh(name) if act != ACT_NONE else name
        self.nodes.append(helper.make_node(op_type, inputs, [raw], **attrs))
        self.names[out_index] = self.activation(raw, act, name)

    def to_nhwc(self, index):
        """The tensor's value in TFLite layout (a Transpose for 4-D tensors)."""
        v = self.value(index)
        if len(self.shape(index)) != 4:
            return v
        out = self.fresh(v + "_nhwc")
        self.nodes.append(helper.make_node("Transpose", [v], [out], perm=[0, 2, 3, 1]))
        return out

    def conv_pads(self, opt, in_shape, kh, kw, sh, sw, dh=1, dw=1):
        if opt.scalar(0, "b", 0) == 1:  # VALID
            return [0, 0, 0, 0]
        t, b = same_pads(in_shape[1], kh, sh, dh)
        l, r = same_pads(in_shape[2], kw, sw, dw)
        return [t, l, b, r]

    def pad_attrs(self, pads, in_shape, kernel, strides, dilations, out_shape):
        """The Conv / pool attributes for explicit pads [t, l, b, r].

        OpenCV copies the input into a padded tensor before a convolution whose pads
        differ at the two ends. Unless --plain, a pad after that only adds unread
        positions is widened to match the one before (the output size stays), and other
        SAME pads are written as auto_pad SAME_UPPER, which OpenCV applies inside the
        convolution (same split of the padding: the smaller half before)."""
        if not self.optimise:
            return dict(pads=pads)
        sym = list(pads)
        for axis in range(2):
            before, after = pads[axis], pads[axis + 2]
            eff = (kernel[axis] - 1) * dilations[axis] + 1
            size = (in_shape[axis] + 2 * before - eff) // strides[axis] + 1
            if after < before and size == out_shape[axis]:
                sym[axis + 2] = before
        if sym[0] == sym[2] and sym[1] == sym[3]:
            return dict(pads=sym)
        same = True
        for axis in range(2):
            t, b = same_pads(in_shape[axis], kernel[axis], strides[axis], dilations[axis])
            same = same and (t, b) == (pads[axis], pads[axis + 2]) and \
                out_shape[axis] == (in_shape[axis] + strides[axis] - 1) // strides[axis]
        return dict(auto_pad="SAME_UPPER") if same else dict(pads=pads)

    def run(self):
        m = self.m
        graph_inputs = []
        for i in m.inputs:
            t = m.tensors[i]
            graph_inputs.append(helper.make_tensor_value_info(t["name"], TensorProto.FLOAT, t["shape"]))
            if len(t["shape"]) == 4:
                nchw = self.fresh(t["name"] + "_nchw")
                self.nodes.append(helper.make_node("Transpose", [t["name"]], [nchw], perm=[0, 3, 1, 2]))
                self.names[i] = nchw
            else:
                self.names[i] = t["name"]
        if self.optimise:
            self.defer_resizes()
        for op in m.operators:
            self.convert(op)
        graph_outputs = []
        for i in m.outputs:
            t = m.tensors[i]
            v = self.value(i)
            final = t["name"]
            if len(t["shape"]) == 4:
                self.nodes.append(helper.make_node("Transpose", [v], [final], perm=[0, 2, 3, 1]))
            else:
                self.nodes.append(helper.make_node("Identity", [v], [final]))
            graph_outputs.append(helper.make_tensor_value_info(final, TensorProto.FLOAT, t["shape"]))
        graph = helper.make_graph(self.nodes, "converted", graph_inputs, graph_outputs, self.inits)
        model = helper.make_model(graph, producer_name="convert_tflite",
                                  opset_imports=[helper.make_opsetid("", 11)])
        model.ir_version = 6
        return model

    def defer_resizes(self):
        """Marks the bilinear resizes whose only reader is a 1 x 1, stride 1 convolution.

        Both are linear per pixel and the resize weights of each output pixel sum to one,
        so the convolution (bias included) can run first on the smaller plane and the
        resize after it: the same result up to float rounding, a fraction of the work."""
        readers = {}
        for op in self.m.operators:
            for i in op["inputs"]:
                readers.setdefault(i, []).append(op)
        for op in self.m.operators:
            if op["kind"] != "RESIZE_BILINEAR" or op["outputs"][0] in self.m.outputs:
                continue
            after = readers.get(op["outputs"][0], [])
            if len(after) != 1 or after[0]["kind"] != "CONV_2D" or after[0]["inputs"][0] != op["outputs"][0]:
                continue
            conv = after[0]
            w = self.m.tensors[conv["inputs"][1]]["shape"]
            o = conv["options"]
            if w[1:3] == [1, 1] and o.scalar(1, "i", 1) == 1 and o.scalar(2, "i", 1) == 1:
                self.deferred_resizes[op["outputs"][0]] = op

    def resize(self, src, op, channels, out, act=ACT_NONE):
        """A RESIZE_BILINEAR of value src (NCHW, `channels` deep) into tensor out."""
        size = self.const_of(op["inputs"][1]).astype(np.int64)
        opt = op["options"]
        align = opt.scalar(2, "b", 0) if opt is not None else 0
        half = opt.scalar(3, "b", 0) if opt is not None else 0
        mode = "align_corners" if align else ("half_pixel" if half else "asymmetric")
        sizes = np.array([self.shape(op["inputs"][0])[0], channels, size[0], size[1]], np.int64)
        self.emit("Resize", [src, self.add_const("roi", np.zeros(0, np.float32)),
                             self.add_const("scales", np.zeros(0, np.float32)),
                             self.add_const("sizes", sizes)],
                  out, act, mode="linear", coordinate_transformation_mode=mode)

    def convert(self, op):
        kind = op["kind"]
        ins, outs = op["inputs"], op["outputs"]
        opt = op["options"]
        out = outs[0]
        if kind == "DEQUANTIZE":
            c = self.m.constant(ins[0])
            if c is None:
                raise ValueError("DEQUANTIZE of a non-constant tensor")
            self.consts[out] = c.astype(np.float32)
            return
        if kind == "CONV_2D":
            w = self.const_of(ins[1])  # [O, kh, kw, I]
            b = self.const_of(ins[2]) if len(ins) > 2 and ins[2] >= 0 else None
            sw, sh = opt.scalar(1, "i", 1), opt.scalar(2, "i", 1)
            dw, dh = opt.scalar(4, "i", 1), opt.scalar(5, "i", 1)
            kh, kw = w.shape[1], w.shape[2]
            pads = self.conv_pads(opt, self.shape(ins[0]), kh, kw, sh, sw, dh, dw)
            resize = self.deferred_resizes.get(ins[0])
            src = self.value(resize["inputs"][0] if resize else ins[0])
            inputs = [src, self.add_const("W", w.transpose(0, 3, 1, 2))]
            if b is not None:
                inputs.append(self.add_const("B", b))
            if resize:  # the 1 x 1 convolution on the small plane, then the resize
                small = self.fresh(self.m.tensors[out]["name"] + "_small")
                self.nodes.append(helper.make_node("Conv", inputs, [small], kernel_shape=[1, 1]))
                self.resize(small, resize, w.shape[0], out, opt.scalar(3, "b", 0))
                return
            self.emit("Conv", inputs, out, opt.scalar(3, "b", 0), kernel_shape=[kh, kw],
                      strides=[sh, sw], dilations=[dh, dw],
                      **self.pad_attrs(pads, self.shape(ins[0])[1:3], (kh, kw), (sh, sw), (dh, dw), self.shape(out)[1:3]))
            return
        if kind == "DEPTHWISE_CONV_2D":
            w = self.const_of(ins[1])  # [1, kh, kw, C*mult]
            b = self.const_of(ins[2]) if len(ins) > 2 and ins[2] >= 0 else None
            sw, sh = opt.scalar(1, "i", 1), opt.scalar(2, "i", 1)
            dw, dh = opt.scalar(5, "i", 1), opt.scalar(6, "i", 1)
            kh, kw = w.shape[1], w.shape[2]
            cin = self.shape(ins[0])[3]
            pads = self.conv_pads(opt, self.shape(ins[0]), kh, kw, sh, sw, dh, dw)
            kernel = w.transpose(3, 0, 1, 2)  # [C*mult, 1, kh, kw]
            if self.optimise and kernel.shape[0] == cin and max(kh, kw) > 3 and (dh, dw) == (1, 1) \
                    and sh in (1, 2) and sw in (1, 2):
                inputs = [self.value(ins[0]), self.add_const("W", kernel),
                          self.add_const("B", b if b is not None else np.zeros(cin, np.float32))]
                self.emit(DEPTHWISE_LAYER, inputs, out, opt.scalar(4, "b", 0), ov_kernel=[kh, kw],
                          ov_stride=[sh, sw], ov_pads=pads)
                return
            inputs = [self.value(ins[0]), self.add_const("W", kernel)]
            if b is not None:
                inputs.append(self.add_const("B", b))
            self.emit("Conv", inputs, out, opt.scalar(4, "b", 0), kernel_shape=[kh, kw],
                      strides=[sh, sw], dilations=[dh, dw], group=cin,
                      **self.pad_attrs(pads, self.shape(ins[0])[1:3], (kh, kw), (sh, sw), (dh, dw), self.shape(out)[1:3]))
            return
        if kind in ("MAX_POOL_2D", "AVERAGE_POOL_2D"):
            sw, sh = opt.scalar(1, "i", 1), opt.scalar(2, "i", 1)
            fw, fh = opt.scalar(3, "i", 1), opt.scalar(4, "i", 1)
            pads = self.conv_pads(opt, self.shape(ins[0]), fh, fw, sh, sw)
            attrs = dict(kernel_shape=[fh, fw], strides=[sh, sw], pads=pads)
            if kind == "AVERAGE_POOL_2D":
                attrs["count_include_pad"] = 0
            self.emit("MaxPool" if kind == "MAX_POOL_2D" else "AveragePool",
                      [self.value(ins[0])], out, opt.scalar(5, "b", 0), **attrs)
            return
        if kind in ("ADD", "MUL"):
            act = opt.scalar(0, "b", 0) if opt is not None else 0
            self.emit("Add" if kind == "ADD" else "Mul", [self.value(ins[0]), self.value(ins[1])],
                      out, act)
            return
        if kind == "PRELU":
            a = self.const_of(ins[1])
            c = a.shape[-1]
            slope = a.reshape(-1, c)[0] if a.size == c else None
            if slope is None:
                raise ValueError("PRELU with a non per-channel slope")
            shape = self.shape(ins[0])
            s = slope.reshape(c, 1, 1) if len(shape) == 4 else slope
            self.emit("PRelu", [self.value(ins[0]), self.add_const("slope", s.astype(np.float32))], out)
            return
        if kind == "RELU":
            self.emit("Relu", [self.value(ins[0])], out)
            return
        if kind == "RELU6":
            self.emit("Clip", [self.value(ins[0])], out, min=0.0, max=6.0)
            return
        if kind == "LOGISTIC":
            self.emit("Sigmoid", [self.value(ins[0])], out)
            return
        if kind == "HARD_SWISH":
            # x * relu6(x + 3) / 6 = x * HardSigmoid(x; alpha 1/6, beta 1/2)
            x = self.value(ins[0])
            hs = self.fresh("hardsigmoid")
            self.nodes.append(helper.make_node("HardSigmoid", [x], [hs], alpha=1.0 / 6.0, beta=0.5))
            self.emit("Mul", [x, hs], out)
            return
        if kind == "PAD":
            p = self.const_of(ins[1]).astype(np.int64).reshape(-1, 2)
            if len(p) == 4:
                p = p[[0, 3, 1, 2]]
            pads = list(p[:, 0]) + list(p[:, 1])
            self.emit("Pad", [self.value(ins[0]), self.add_const("pads", np.array(pads, np.int64))],
                      out, mode="constant")
            return
        if kind == "RESIZE_BILINEAR":
            if out not in self.deferred_resizes:
                self.resize(self.value(ins[0]), op, self.shape(ins[0])[3], out)
            return
        if kind == "CONCATENATION":
            axis = opt.scalar(0, "i", 0)
            rank = len(self.shape(out))
            if axis < 0:
                axis += rank
            if rank == 4:
                axis = NHWC_TO_NCHW_AXIS[axis]
            self.emit("Concat", [self.value(i) for i in ins], out, opt.scalar(1, "b", 0), axis=axis)
            return
        if kind == "RESHAPE":
            src = self.to_nhwc(ins[0])
            target = np.array(self.shape(out), np.int64)
            if len(target) == 4:
                mid = self.fresh("reshaped")
                self.nodes.append(helper.make_node("Reshape", [src, self.add_const("shape", target)], [mid]))
                self.emit("Transpose", [mid], out, perm=[0, 3, 1, 2])
            else:
                self.emit("Reshape", [src, self.add_const("shape", target)], out)
            return
        if kind == "MEAN":
            axes = sorted(int(a) % 4 for a in self.const_of(ins[1]).reshape(-1))
            keep = opt.scalar(0, "b", 0) if opt is not None else 0
            if len(self.shape(ins[0])) != 4 or axes != [1, 2]:
                raise ValueError("MEAN over axes %s not supported" % axes)
            if keep:
                self.emit("GlobalAveragePool", [self.value(ins[0])], out)
            else:
                mid = self.fresh("pooled")
                self.nodes.append(helper.make_node("GlobalAveragePool", [self.value(ins[0])], [mid]))
                self.emit("Flatten", [mid], out, axis=1)
            return
        if kind == "FULLY_CONNECTED":
            w = self.const_of(ins[1])  # [out, in]
            b = self.const_of(ins[2]) if len(ins) > 2 and ins[2] >= 0 else None
            src = self.to_nhwc(ins[0])
            flat = self.fresh("flat")
            self.nodes.append(helper.make_node("Flatten", [src], [flat], axis=1))
            inputs = [flat, self.add_const("W", w)]
            if b is not None:
                inputs.append(self.add_const("B", b))
            self.emit("Gemm", inputs, out, opt.scalar(0, "b", 0) if opt is not None else 0, transB=1)
            return
        if kind == "CUSTOM" and op["custom"] == "Convolution2DTransposeBias":
            w = self.const_of(ins[1])  # [O, kh, kw, I]
            b = self.const_of(ins[2])
            raw = op["custom_options"]
            padding, sw, sh = struct.unpack_from("<iii", raw, 0)
            kh, kw = w.shape[1], w.shape[2]
            in_shape, out_shape = self.shape(ins[0]), self.shape(out)
            pads = [0, 0, 0, 0]
            if padding != 2:  # SAME (TfLitePadding: 1 same, 2 valid)
                th = max((in_shape[1] - 1) * sh + kh - out_shape[1], 0)
                tw = max((in_shape[2] - 1) * sw + kw - out_shape[2], 0)
                pads = [th // 2, tw // 2, th - th // 2, tw - tw // 2]
            self.emit("ConvTranspose", [self.value(ins[0]), self.add_const("W", w.transpose(3, 0, 1, 2)),
                                        self.add_const("B", b)],
                      out, kernel_shape=[kh, kw], strides=[sh, sw], pads=pads)
            return
        raise ValueError("operator %s%s not supported" % (kind, (" " + op["custom"]) if op["custom"] else ""))


def list_model(m):
    for i, t in enumerate(m.tensors):
        print("tensor %d %s %s type %d buffer %d" % (i, t["name"], t["shape"], t["type"], t["buffer"]))
    print("inputs", m.inputs, "outputs", m.outputs)
    for op in m.operators:
        print(op["kind"], op["custom"], op["inputs"], "->", op["outputs"])


def main(argv):
    if len(argv) == 3 and argv[1] == "--list":
        list_model(Model(argv[2]))
        return 0
    optimise = not (len(argv) == 4 and argv[1] == "--plain")
    if not optimise:
        argv = argv[:1] + argv[2:]
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    try:
        model = Converter(Model(argv[1]), optimise).run()
    except (struct.error, IndexError) as e:
        print("convert_tflite: %s: truncated or corrupt flatbuffer (%s)" % (argv[1], e), file=sys.stderr)
        return 1
    except (ValueError, KeyError, OSError) as e:
        print("convert_tflite: %s: %s" % (argv[1], e), file=sys.stderr)
        return 1
    tmp = argv[2] + ".part"
    onnx.save(model, tmp)
    os.replace(tmp, argv[2])
    print("convert_tflite: wrote %s (%d nodes)" % (argv[2], len(model.graph.node)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
